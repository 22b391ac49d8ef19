#include "text/webhandler.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <memory>

namespace webhandler {
namespace {

// The tags that become elements of their own, with the markdown marks put
// around a fragment that begins with one of them.
constexpr std::array<std::string_view, 16> kElements{
    "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "b", "i", "em", "a", "ul", "ol", "li", "hr", "strong"};
constexpr std::array<std::string_view, 16> kOpenings{
    "# ", "## ", "### ", "#### ", "##### ", "###### ", "> ", "**", "*", "*", "[", "", "", "\n- ", "------------", "*** "};
constexpr std::array<std::string_view, 16> kClosings{
    "", "", "", "", "", "", "", "**", "*", "*", "", "", "", "", "", "***"};

enum Kind { kH1 = 0, kH6 = 5, kBlockquote = 6, kA = 10, kUl = 11, kOl = 12, kLi = 13, kHr = 14 };

constexpr std::string_view kBlockquoteClose = "</blockquote>";

int element_index(std::string_view tag) {
    for (std::size_t i = 0; i < kElements.size(); ++i)
        if (kElements[i] == tag) return static_cast<int>(i);
    return -1;
}

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool all_ws(std::string_view s) {
    return std::all_of(s.begin(), s.end(), is_ws);
}

// A text made only of white space is reduced to one line feed when it holds
// one, else to one blank.
void append_reduced(std::string& out, std::string_view t, bool keep) {
    if (!keep && !t.empty() && all_ws(t))
        out += t.find('\n') != std::string_view::npos ? '\n' : ' ';
    else
        out.append(t);
}

void append_escaped(std::string& out, std::string_view t, bool attribute) {
    for (char c : t) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"':
                if (attribute) out += "&quot;";
                else out += c;
                break;
            default: out += c;
        }
    }
}

// Undoes the escapes that the serialiser writes.
void append_unescaped(std::string& out, std::string_view t) {
    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t amp = t.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(t.substr(i));
            return;
        }
        out.append(t.substr(i, amp - i));
        std::string_view rest = t.substr(amp);
        if (rest.starts_with("&amp;")) { out += '&'; i = amp + 5; }
        else if (rest.starts_with("&lt;")) { out += '<'; i = amp + 4; }
        else if (rest.starts_with("&gt;")) { out += '>'; i = amp + 4; }
        else if (rest.starts_with("&quot;")) { out += '"'; i = amp + 6; }
        else { out += '&'; i = amp + 1; }
    }
}

// Every LF that is not already part of a CR LF becomes CR LF.
std::string crlf(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) out += '\r';
        out += s[i];
    }
    return out;
}

// Replaces bytes that are not well-formed UTF-8 by U+FFFD, so that every
// text of the model is valid UTF-8 and every count is well defined.
std::string valid_utf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    std::size_t n = in.size(), i = 0;
    while (i < n) {
        unsigned char c = p[i];
        std::size_t need = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c < 0x80) { out += static_cast<char>(c); ++i; continue; }
        if (c >= 0xC2 && c <= 0xDF) need = 1;
        else if (c == 0xE0) { need = 2; lo = 0xA0; }
        else if (c >= 0xE1 && c <= 0xEC) need = 2;
        else if (c == 0xED) { need = 2; hi = 0x9F; }
        else if (c >= 0xEE && c <= 0xEF) need = 2;
        else if (c == 0xF0) { need = 3; lo = 0x90; }
        else if (c >= 0xF1 && c <= 0xF3) need = 3;
        else if (c == 0xF4) { need = 3; hi = 0x8F; }
        bool ok = need > 0 && i + need < n;
        if (ok) {
            for (std::size_t k = 1; k <= need; ++k) {
                unsigned char d = p[i + k];
                unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
                if (d < l || d > h) { ok = false; break; }
            }
        }
        if (ok) {
            out.append(in.substr(i, need + 1));
            i += need + 1;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

// ---- serialising the parsed tree

bool is_void_tag(GumboTag t) {
    switch (t) {
        case GUMBO_TAG_AREA: case GUMBO_TAG_BASE: case GUMBO_TAG_BASEFONT: case GUMBO_TAG_BGSOUND:
        case GUMBO_TAG_BR: case GUMBO_TAG_COL: case GUMBO_TAG_EMBED: case GUMBO_TAG_FRAME:
        case GUMBO_TAG_HR: case GUMBO_TAG_IMG: case GUMBO_TAG_INPUT: case GUMBO_TAG_KEYGEN:
        case GUMBO_TAG_LINK: case GUMBO_TAG_META: case GUMBO_TAG_PARAM: case GUMBO_TAG_SOURCE:
        case GUMBO_TAG_TRACK: case GUMBO_TAG_WBR:
            return true;
        default:
            return false;
    }
}

// A tag name as the serialisation writes it: lower case, and made only of
// characters that cannot end or confuse a tag.
std::string tag_name(const GumboElement& e) {
    std::string_view raw;
    if (e.tag != GUMBO_TAG_UNKNOWN) {
        raw = gumbo_normalized_tagname(e.tag);
    } else {
        GumboStringPiece piece = e.original_tag;
        if (piece.data && piece.length) gumbo_tag_from_original_text(&piece);
        raw = std::string_view(piece.data ? piece.data : "", piece.data ? piece.length : 0);
    }
    std::string name;
    name.reserve(raw.size());
    for (char c : raw) {
        auto u = static_cast<unsigned char>(c);
        if (u >= 'A' && u <= 'Z') name += static_cast<char>(u - 'A' + 'a');
        else if (u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' || c == '_' ||
                 c == ':' || c == '.')
            name += c;
        else
            name += '-';
    }
    if (name.empty()) name = "unknown";
    return name;
}

bool good_attribute_name(std::string_view n) {
    if (n.empty()) return false;
    for (char c : n) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '=' || c == '/')
            return false;
    }
    return true;
}

bool is_text_node(const GumboNode* n) {
    return n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE || n->type == GUMBO_NODE_CDATA;
}

bool is_element_node(const GumboNode* n) {
    return n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE;
}

// Nodes that are not part of the body's tree: comments (they carry no
// text), and the empty elements that the parser makes out of an end tag
// that has no open element ("</p>", "</br>"), which are ignored.
bool skipped(const GumboNode* n) {
    if (is_text_node(n)) return false;
    if (!is_element_node(n)) return true;
    return (n->parse_flags & GUMBO_INSERTION_CONVERTED_FROM_END_TAG) && n->v.element.children.length == 0;
}

// What the walk needs to know of one element of interest.
struct Rec {
    int kind = -1;
    std::size_t begin = 0, end = 0;  // its serialisation, in bytes of the serialised tree
    std::string lead;                // its leading text (first child, when a text node)
    std::size_t lead_len = 0;        // the bytes that text occupies in the serialisation
    int li_count = 0;                // direct "li" children (lists)
    bool has_href = false;
    std::string href;
    std::vector<std::pair<std::size_t, std::size_t>> children;  // blockquote: each child's serialisation
};

struct Frame {
    const GumboVector* kids = nullptr;
    unsigned idx = 0;
    int rec = -1;
    bool pre = false;
    bool first_done = false;
    bool root = false;
    bool is_bq = false;
    bool is_list = false;
    std::string name;
};

// Serialises the tree (without its "id" and "class" attributes) and records
// every element of interest. Iterative, so that deep nesting needs no stack.
void serialise(const GumboNode* root, std::string& out, std::vector<Rec>& recs) {
    std::vector<Frame> stack;
    Frame top;
    top.kids = &root->v.element.children;
    top.root = true;
    stack.push_back(std::move(top));

    auto child_done = [&](Frame& parent) {
        if (parent.is_bq) recs[parent.rec].children.back().second = out.size();
    };

    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.idx >= f.kids->length) {
            if (!f.root) {
                out += "</";
                out += f.name;
                out += '>';
                if (f.rec >= 0) recs[f.rec].end = out.size();
            }
            stack.pop_back();
            if (!stack.empty()) child_done(stack.back());
            continue;
        }
        const auto* c = static_cast<const GumboNode*>(f.kids->data[f.idx++]);
        if (skipped(c)) continue;
        bool first = !f.first_done;
        f.first_done = true;
        if (f.is_bq) recs[f.rec].children.emplace_back(out.size(), out.size());

        if (is_text_node(c)) {
            std::string value;
            append_reduced(value, c->v.text.text ? c->v.text.text : "", f.pre);
            std::size_t b = out.size();
            append_escaped(out, value, false);
            if (first && f.rec >= 0) {
                recs[f.rec].lead = std::move(value);
                recs[f.rec].lead_len = out.size() - b;
            }
            child_done(f);
            continue;
        }

        const GumboElement& e = c->v.element;
        std::string name = tag_name(e);
        int kind = element_index(name);
        if (f.is_list && name == "li") ++recs[f.rec].li_count;
        int rec = -1;
        if (kind >= 0) {
            rec = static_cast<int>(recs.size());
            recs.emplace_back();
            recs.back().kind = kind;
            recs.back().begin = out.size();
        }
        out += '<';
        out += name;
        for (unsigned k = 0; k < e.attributes.length; ++k) {
            const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[k]);
            std::string_view an = a->name ? a->name : "";
            if (an == "id" || an == "class" || !good_attribute_name(an)) continue;
            std::string_view av = a->value ? a->value : "";
            out += ' ';
            out += an;
            out += "=\"";
            append_escaped(out, av, true);
            out += '"';
            if (kind == kA && an == "href" && !recs[rec].has_href) {
                recs[rec].has_href = true;
                recs[rec].href = av;
            }
        }
        if (is_void_tag(e.tag) && e.children.length == 0) {
            out += "/>";
            if (rec >= 0) recs[rec].end = out.size();
            child_done(f);
            continue;
        }
        out += '>';
        Frame nf;
        nf.kids = &e.children;
        nf.rec = rec;
        nf.pre = f.pre || e.tag == GUMBO_TAG_PRE || e.tag == GUMBO_TAG_TEXTAREA || e.tag == GUMBO_TAG_LISTING;
        nf.is_bq = kind == kBlockquote;
        nf.is_list = kind == kUl || kind == kOl;
        nf.name = std::move(name);
        stack.push_back(std::move(nf));  // f is not used after this
    }
}

// ---- the markdown form of an HTML fragment

// One tag of the serialised HTML: "<name attrs>", "<name attrs/>" or "</name>".
struct Tag {
    std::string_view name;
    std::string_view attrs;
    bool closing = false;
    bool self_closing = false;
};

Tag read_tag(std::string_view inside) {
    Tag t;
    if (!inside.empty() && inside.front() == '/') {
        t.closing = true;
        inside.remove_prefix(1);
    }
    if (!inside.empty() && inside.back() == '/') {
        t.self_closing = true;
        inside.remove_suffix(1);
    }
    std::size_t sp = inside.find(' ');
    t.name = inside.substr(0, sp);
    if (sp != std::string_view::npos) t.attrs = inside.substr(sp + 1);
    return t;
}

// The value of one attribute of a serialised tag; nullopt when absent.
std::optional<std::string> attribute(std::string_view attrs, std::string_view wanted) {
    std::size_t i = 0;
    while (i < attrs.size()) {
        while (i < attrs.size() && attrs[i] == ' ') ++i;
        std::size_t eq = attrs.find('=', i);
        if (eq == std::string_view::npos || eq + 1 >= attrs.size() || attrs[eq + 1] != '"') return std::nullopt;
        std::size_t close = attrs.find('"', eq + 2);
        if (close == std::string_view::npos) return std::nullopt;
        if (attrs.substr(i, eq - i) == wanted) {
            std::string v;
            append_unescaped(v, attrs.substr(eq + 2, close - eq - 2));
            return v;
        }
        i = close + 1;
    }
    return std::nullopt;
}

// The two texts that a fragment of the serialised HTML gives: its whole
// text content (line breaks kept as line feeds) and its markdown form, which
// carries the marks of its first element when that is an element of
// interest. Both with "\r\n" line ends.
void mk_fragment(std::string_view f, std::string& text, std::string& md) {
    // The first node, past end tags that close nothing.
    int fkind = -1;
    std::string_view fname;
    std::string href;
    std::size_t fopen = std::string_view::npos;
    {
        std::size_t i = 0;
        while (i + 1 < f.size() && f[i] == '<' && f[i + 1] == '/') {
            std::size_t gt = f.find('>', i);
            i = gt == std::string_view::npos ? f.size() : gt + 1;
        }
        if (i < f.size() && f[i] == '<') {
            std::size_t gt = f.find('>', i);
            if (gt != std::string_view::npos) {
                Tag t = read_tag(f.substr(i + 1, gt - i - 1));
                int k = element_index(t.name);
                if (k == kA) {
                    // A link without an address is plain text.
                    if (auto h = attribute(t.attrs, "href")) href = std::move(*h);
                    else k = -1;
                }
                if (k >= 0) {
                    fkind = k;
                    fname = t.name;
                    fopen = i;
                }
            }
        }
    }

    std::string all, ftext, run;
    bool run_has_br = false;
    int pre_depth = 0;
    int fdepth = 0;
    auto flush = [&] {
        if (run.empty()) return;
        std::string piece;
        append_reduced(piece, run, run_has_br || pre_depth > 0);
        all += piece;
        if (fdepth > 0) ftext += piece;
        run.clear();
        run_has_br = false;
    };
    std::size_t i = 0;
    while (i < f.size()) {
        if (f[i] != '<') {
            std::size_t lt = f.find('<', i);
            if (lt == std::string_view::npos) lt = f.size();
            append_unescaped(run, f.substr(i, lt - i));
            i = lt;
            continue;
        }
        std::size_t gt = f.find('>', i);
        if (gt == std::string_view::npos) break;
        Tag t = read_tag(f.substr(i + 1, gt - i - 1));
        if (!t.closing && t.name == "br") {
            // A line break belongs to the text around it.
            run += '\n';
            run_has_br = true;
            i = gt + 1;
            continue;
        }
        flush();
        bool keeps_space = t.name == "pre" || t.name == "textarea" || t.name == "listing";
        if (t.closing) {
            if (keeps_space && pre_depth > 0) --pre_depth;
            if (fdepth > 0 && t.name == fname) --fdepth;
        } else if (!t.self_closing) {
            if (keeps_space) ++pre_depth;
            if (i == fopen) fdepth = 1;
            else if (fdepth > 0 && t.name == fname) ++fdepth;
        }
        i = gt + 1;
    }
    flush();

    text = crlf(all);
    if (fkind < 0) {
        md = text;
    } else if (fkind == kUl) {
        md.clear();
    } else if (fkind == kA) {
        md = crlf("[" + ftext + "](" + href + ")");
    } else {
        std::string m(kOpenings[fkind]);
        m += ftext;
        m += kClosings[fkind];
        md = crlf(m);
    }
}

// The spoken form of an element from its kind, text and markdown form: line
// ends "\n", no empty lines inside.
std::string spoken_form(std::string_view type, std::string_view text, std::string_view md) {
    std::string raw;
    if (type.size() == 2 && type[0] == 'h' && type[1] >= '1' && type[1] <= '7') {
        raw = "\nHeading Level ";
        raw += type[1];
        raw += ' ';
        raw += text;
    } else if (type == "blockquote") {
        raw = "\r\nBlock Quote Starts:\r\n";
        raw += text;
        raw += "\r\nEnd of Block Quote.\r\n";
    } else if (type == "b" || type == "i" || type == "em" || type == "strong") {
        raw = type == "b" ? "Bold" : type == "i" ? "Italic" : type == "em" ? "Emphasis" : "strong";
        raw += '(';
        raw += text;
        raw += ')';
    } else if (type == "li") {
        raw = "\n\u2022";
        raw += text;
    } else if (type == "a") {
        raw = "Link(";
        raw += text;
        raw += ')';
    } else if (type == "hr") {
        raw = "------------";
    } else if (type == "ul") {
        raw = text;
    } else {
        raw = md;
    }
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        if (c == '\n' && !out.empty() && out.back() == '\n') continue;
        out += c;
    }
    return out;
}

std::string_view strip(std::string_view s, bool (*pred)(char)) {
    while (!s.empty() && pred(s.front())) s.remove_prefix(1);
    while (!s.empty() && pred(s.back())) s.remove_suffix(1);
    return s;
}

bool is_lf(char c) { return c == '\n'; }

struct GumboDeleter {
    const GumboOptions* options;
    void operator()(GumboOutput* o) const { gumbo_destroy_output(options, o); }
};

}  // namespace

std::string with_crlf(std::string_view t) { return crlf(t); }

long len(std::string_view t) {
    long n = 0;
    for (char c : t) {
        auto u = static_cast<unsigned char>(c);
        if ((u & 0xC0) != 0x80) ++n;
        if (u >= 0xF0) ++n;
    }
    return n;
}

long utf16_to_codepoints(std::string_view t, long utf16_pos) {
    long units = 0, cps = 0;
    for (std::size_t i = 0; i < t.size() && units < utf16_pos; ++i) {
        auto u = static_cast<unsigned char>(t[i]);
        if ((u & 0xC0) == 0x80) continue;
        units += u >= 0xF0 ? 2 : 1;
        if (units <= utf16_pos) ++cps;
    }
    return cps;
}

long codepoints_to_utf16(std::string_view t, long cp_pos) {
    long units = 0, cps = 0;
    for (std::size_t i = 0; i < t.size() && cps < cp_pos; ++i) {
        auto u = static_cast<unsigned char>(t[i]);
        if ((u & 0xC0) == 0x80) continue;
        units += u >= 0xF0 ? 2 : 1;
        ++cps;
    }
    return units;
}

bool hobject::is_heading() const {
    return type.size() == 2 && type[0] == 'h' && type[1] >= '1' && type[1] <= '7';
}

bool hobject::is_kind(std::string_view element) const {
    if (element == "heading") return is_heading();
    // The list key looks for the start of a list, which is the "ul" element.
    if (element == "liststart") return type == "ul";
    return type == element;
}

parser::parser(std::string_view html) : original(html) { parse(); }

void parser::parse() {
    objects.clear();
    // A line break written "<br />" is read as "<br/>".
    std::string input = valid_utf8(original);
    for (std::size_t p = input.find(" />"); p != std::string::npos; p = input.find(" />", p)) input.erase(p, 1);

    std::vector<Rec> recs;
    {
        GumboOptions options = kGumboDefaultOptions;
        options.fragment_context = GUMBO_TAG_BODY;
        options.fragment_namespace = GUMBO_NAMESPACE_HTML;
        options.max_errors = 0;
        std::unique_ptr<GumboOutput, GumboDeleter> out(
            gumbo_parse_with_options(&options, input.data(), input.size()), GumboDeleter{&options});
        original.clear();
        if (out && out->root && is_element_node(out->root)) serialise(out->root, original, recs);
    }

    const std::string_view orig(original);
    std::vector<std::pair<std::size_t, std::size_t>> spans;  // bytes of each element
    long mpos = 0, mopos = 0;

    auto add = [&](hobject&& o, std::size_t b, std::size_t e) {
        o.mstart = mpos;
        o.mend = mpos + len(o.markdown_);
        o.mostart = mopos;
        o.moend = mopos + len(o.spoken_);
        mpos = o.mend;
        mopos = o.moend;
        objects.push_back(std::move(o));
        spans.emplace_back(b, e);
    };
    auto add_text = [&](std::size_t b, std::size_t e) {
        hobject o;
        o.type = "text";
        mk_fragment(orig.substr(b, e - b), o.text, o.markdown_);
        o.spoken_ = spoken_form(o.type, o.text, o.markdown_);
        add(std::move(o), b, e);
    };

    // The first element of the same kind and HTML that begins at or after an
    // offset: what a search for an element lying inside a span already taken
    // (a block quote) finds. In the serialisation every "<" opens a tag, so
    // an occurrence of an element's HTML is always an element.
    std::array<std::vector<std::size_t>, kElements.size()> by_kind;
    for (std::size_t k = 0; k < recs.size(); ++k) by_kind[recs[k].kind].push_back(k);
    auto find_later = [&](const Rec& r, std::string_view s, std::size_t from) -> std::size_t {
        const auto& same = by_kind[r.kind];
        auto it = std::lower_bound(same.begin(), same.end(), from,
                                   [&](std::size_t k, std::size_t off) { return recs[k].begin < off; });
        for (; it != same.end(); ++it) {
            const Rec& o = recs[*it];
            if (o.end - o.begin == s.size() && orig.compare(o.begin, s.size(), s) == 0) return o.begin;
        }
        return std::string_view::npos;
    };

    std::size_t cur = 0;
    for (const Rec& r : recs) {
        // A link without an address is no element of its own: its text
        // joins the text that follows.
        if (r.kind == kA && !r.has_href) continue;
        std::string_view ser = orig.substr(r.begin, r.end - r.begin);
        // The first occurrence of the element's HTML from the current
        // position: the element itself, or an identical one before it.
        std::size_t match = r.begin >= cur ? orig.substr(0, r.end).find(ser, cur) : find_later(r, ser, cur);
        if (match == std::string_view::npos) continue;
        std::size_t start = match, end;
        if (r.kind == kBlockquote) {
            end = start + ser.size() - kBlockquoteClose.size();
        } else {
            std::size_t gt = orig.find('>', start);
            end = gt + 1 + r.lead_len;
        }
        if (cur < start) {
            std::string_view between = orig.substr(cur, start - cur);
            if (strip(between, is_ws) == ">") continue;
            if (!strip(between, is_lf).empty()) add_text(cur, start);
        }

        hobject o;
        std::string_view kind = kElements[r.kind];
        if (r.kind == kUl || r.kind == kOl) {
            o.type = "ul";
            o.text = "List with " + std::to_string(r.li_count) + " items:\r\n";
            o.markdown_ = o.text;
        } else if (r.kind == kA) {
            o.type = "a";
            o.target = r.href;
            o.text2 = std::string(ser);
            mk_fragment(ser, o.text, o.markdown_);
        } else if (r.kind == kBlockquote) {
            o.type = "blockquote";
            std::string inner;
            for (const auto& [b, e] : r.children) {
                inner.append(orig.substr(b, e - b));
                inner += '\n';
            }
            mk_fragment(inner, o.text, o.markdown_);
        } else {
            // The leading text is text: what it shows stays as it is.
            o.type = std::string(kind);
            o.text = crlf(r.lead);
            o.markdown_ = o.text;
        }
        o.spoken_ = spoken_form(o.type, o.text, o.markdown_);
        add(std::move(o), start, end);
        cur = end;
    }
    if (cur < orig.size()) add_text(cur, orig.size());

    // Byte offsets to characters; the spans never go backwards.
    std::size_t bpos = 0;
    long chars = 0;
    auto advance = [&](std::size_t to) {
        for (; bpos < to; ++bpos)
            if ((static_cast<unsigned char>(orig[bpos]) & 0xC0) != 0x80) ++chars;
        return chars;
    };
    for (std::size_t k = 0; k < objects.size(); ++k) {
        objects[k].start = advance(spans[k].first);
        objects[k].end = advance(spans[k].second);
    }
}

std::string parser::modified(long) const {
    std::string out;
    for (const auto& o : objects) out += o.spoken_;
    return out;
}

std::string parser::markdown() const {
    std::string out;
    for (const auto& o : objects) out += o.markdown_;
    return out;
}

long parser::actual() const {
    long n = 0;
    for (const auto& o : objects) n += len(o.markdown_);
    return n;
}

std::optional<caret_list> parser::get_position(long pos) const {
    const hobject* chosen = nullptr;
    for (const auto& o : objects) {
        if (o.mostart <= pos && pos <= o.moend) {
            if (!chosen || o.end - o.start < chosen->end - chosen->start) chosen = &o;
        }
    }
    if (!chosen) return std::nullopt;
    return caret_list{chosen};
}

caret_list parser::get_current(long pos) const {
    caret_list found;
    for (const auto& o : objects) {
        if (o.mstart > pos) break;
        if (pos <= o.mend) found.push_back(&o);
    }
    return found;
}

const hobject* parser::identify(const caret_list& list, std::string_view element, int) const {
    if (list.empty()) return nullptr;
    for (const hobject* o : list)
        if (o && o->is_kind(element)) return o;
    return list.back();
}

const hobject* parser::find_next(const caret_list& list, std::string_view element, long) const {
    const hobject* r = identify(list, element);
    if (!r) return nullptr;
    std::size_t from = 0;
    if (!objects.empty() && r >= objects.data() && r < objects.data() + objects.size())
        from = static_cast<std::size_t>(r - objects.data()) + 1;
    for (std::size_t k = from; k < objects.size(); ++k)
        if (objects[k].is_kind(element) && objects[k].start > r->start) return &objects[k];
    return nullptr;
}

const hobject* parser::find_prev(const caret_list& list, std::string_view element, long) const {
    const hobject* r = identify(list, element);
    if (!r) return nullptr;
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (it->is_kind(element) && it->end < r->end) return &*it;
    return nullptr;
}

const hobject* parser::find_next(const std::optional<caret_list>& list, std::string_view element, long cpos) const {
    return list ? find_next(*list, element, cpos) : nullptr;
}

const hobject* parser::find_prev(const std::optional<caret_list>& list, std::string_view element, long pos) const {
    return list ? find_prev(*list, element, pos) : nullptr;
}

}  // namespace webhandler
