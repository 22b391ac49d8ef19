/*
 * Defines the event types declared in the header, each tied to RowEvent so that handlers receive
 * that class.
 */
#include "platform/widgets/row_event.h"

namespace platform {

wxDEFINE_EVENT(EVT_ROW_ACTIVATED, RowEvent);
wxDEFINE_EVENT(EVT_ROW_FOCUSED, RowEvent);
wxDEFINE_EVENT(EVT_ROW_SELECTED, RowEvent);
wxDEFINE_EVENT(EVT_ROW_KEY_DOWN, RowEvent);
wxDEFINE_EVENT(EVT_ROW_CONTEXT_MENU, RowEvent);
wxDEFINE_EVENT(EVT_ROW_EXPANDING, RowEvent);

}  // namespace platform
