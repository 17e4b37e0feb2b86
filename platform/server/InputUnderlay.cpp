// The input-only window under a shaped window: made on Qt's connection, placed and stacked with
// the window it serves; its events reach that window through the display server's event filter.
#include <server/InputUnderlay.h>

#include <server/X11.h>

namespace BPrivate {

InputUnderlay::~InputUnderlay()
{
    Remove();
}

void InputUnderlay::Place(xcb_window_t topLevel, const PixelBox& content)
{
    xcb_connection_t* c = X11::Connection();
    if (c == nullptr || topLevel == 0)
        return;
    const bool made = fXId == 0;
    if (made) {
        fXId = xcb_generate_id(c);
        // Override-redirect: no window manager frames, moves or stacks it.
        const uint32_t values[] = {1,
            XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW
                | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_BUTTON_PRESS
                | XCB_EVENT_MASK_BUTTON_RELEASE};
        xcb_create_window(c, 0, fXId, X11::Root(), int16_t(content.x), int16_t(content.y),
            uint16_t(content.width), uint16_t(content.height), 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    }
    const uint32_t values[] = {uint32_t(content.x), uint32_t(content.y), uint32_t(content.width),
        uint32_t(content.height), topLevel, XCB_STACK_MODE_BELOW};
    xcb_configure_window(c, fXId,
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
            | XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
        values);
    if (made)
        xcb_map_window(c, fXId);
}

void InputUnderlay::Remove()
{
    if (fXId == 0)
        return;
    if (xcb_connection_t* c = X11::Connection())
        xcb_destroy_window(c, fXId);
    fXId = 0;
}

}  // namespace BPrivate
