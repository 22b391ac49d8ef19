// Every HTML body of the recorded traffic parses, keeps the element list's
// invariants, and renders without any of its markup.
#include <gtest/gtest.h>
#include <gumbo.h>

#include <set>
#include <string>

#include "tests/text/model/cassettes.h"
#include "text/webhandler.h"

namespace {

// The texts of all text nodes and link addresses of the body, as a parser reads them
// independently of the model.
void text_content(const GumboNode* n, std::string& out) {
    if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE || n->type == GUMBO_NODE_CDATA) {
        out += n->v.text.text;
        out += ' ';
        return;
    }
    if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) return;
    // A link's address shows in the markdown form.
    if (const GumboAttribute* href = gumbo_get_attribute(&n->v.element.attributes, "href")) {
        out += href->value;
        out += ' ';
    }
    const GumboVector& kids = n->v.element.children;
    for (unsigned i = 0; i < kids.length; ++i) text_content(static_cast<const GumboNode*>(kids.data[i]), out);
}

std::string body_text(const std::string& html) {
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = GUMBO_TAG_BODY;
    GumboOutput* out = gumbo_parse_with_options(&options, html.data(), html.size());
    std::string text;
    text_content(out->root, text);
    gumbo_destroy_output(&options, out);
    return text;
}

// Every "<" followed by a letter, "/" or "!" and the name after it.
std::set<std::string> tags_in(const std::string& s) {
    std::set<std::string> out;
    for (std::size_t i = s.find('<'); i != std::string::npos; i = s.find('<', i + 1)) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '/' || s[j] == '!')) ++j;
        std::size_t k = j;
        while (k < s.size() && std::isalnum(static_cast<unsigned char>(s[k]))) ++k;
        if (k > j) out.insert(s.substr(i, k - i));
    }
    return out;
}

}  // namespace

TEST(CassetteBodies, ParseAndRenderWithoutMarkup) {
    const auto& bodies = quelmo_test::cassette_bodies();
    if (!bodies) GTEST_SKIP() << "recorded traffic not present";
    ASSERT_GT(bodies->size(), 1000u);
    std::size_t with_elements = 0;
    for (const auto& b : *bodies) {
        SCOPED_TRACE(b.where);
        webhandler::parser p(b.html);
        if (!b.html.empty()) {
            ASSERT_FALSE(p.objects.empty());
        }
        long mpos = 0, mopos = 0, prev_end = 0;
        const long original_len = webhandler::len(p.original);
        for (const auto& o : p.objects) {
            ASSERT_LT(o.start, o.end);
            ASSERT_GE(o.start, prev_end);
            ASSERT_LE(o.end, original_len);
            ASSERT_EQ(o.mstart, mpos);
            ASSERT_EQ(o.mostart, mopos);
            mpos = o.mend;
            mopos = o.moend;
            prev_end = o.end;
            with_elements += o.type != "text";
        }
        const std::string spoken = p.modified(), markdown = p.markdown();
        ASSERT_EQ(webhandler::len(spoken), mopos);
        ASSERT_EQ(webhandler::len(markdown), mpos);
        // A tag may show only where the body's own text holds it (a code
        // sample that writes markup as text).
        const auto allowed = tags_in(body_text(b.html));
        for (const std::string* r : {&spoken, &markdown})
            for (const auto& t : tags_in(*r)) ASSERT_TRUE(allowed.count(t)) << t << " in:\n" << *r;
    }
    EXPECT_GT(with_elements, 1000u);
}
