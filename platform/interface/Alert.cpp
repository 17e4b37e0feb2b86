// BAlert: a window holding the laid-out text, a mark for its type, and a row of buttons.
#include <interface/Alert.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <app/Invoker.h>
#include <app/Message.h>
#include <interface/Button.h>
#include <interface/ControlLook.h>
#include <interface/Screen.h>
#include <server/EventLoop.h>
#include <server/NestedLoop.h>

using namespace BPrivate;

namespace {

// Sizes a window to its text and buttons, then reports at most once how it was closed. The
// constructor measures the buttons first, because their row can widen the window, and only then
// wraps the text to the final width. A click arrives in MessageReceived as kButtonPressed, a
// shortcut key takes the same path by invoking its button, and any other close passes through
// QuitRequested. These paths meet in Finish, which hands the index to the invoker or to the thread
// waiting in Go(). The waiter is shared, so the result outlives the window.
constexpr uint32 kButtonPressed = B_FOUR_CHAR('_', 'A', 'L', 'B');
constexpr float kUsualWidth = 310;
constexpr float kMargin = 10;
constexpr float kStripeWidth = 30;
constexpr float kMarkSize = 32;
constexpr float kButtonHeight = 24;
constexpr float kButtonGap = 8;
constexpr float kUsualButtonWidth = 75;
constexpr float kTabSpaces = 4;  // a tab stop every four spaces' width

// One word and its offset from the text's left edge. Gaps exist only as offsets, so no tab or
// space is ever drawn.
struct Run {
    float x;
    std::string text;
};
typedef std::vector<Run> Line;

// Lays the text out in lines of at most `width` pixels. A paragraph's leading tabs and spaces
// indent all its lines (by at most a quarter of the width, so a deep indent stays readable);
// inner tabs move to the next tab stop; lines wrap at spaces.
std::vector<Line> LayOut(const std::string& text, const BFont& font, float width)
{
    const float space = font.StringWidth(" ");
    // At least one pixel, so that nextStop never divides by zero.
    const float stop = std::max(1.0f, kTabSpaces * space);
    // With stops every 16 pixels, x = 20 moves to 32. An x already on a stop, such as 16, also
    // moves to 32, so a tab takes up space wherever it stands.
    auto nextStop = [stop](float x) { return (float(int32(x / stop)) + 1) * stop; };

    std::vector<Line> lines;
    size_t begin = 0;
    // The test includes the end of the text, so an empty text or one ending in a newline still
    // yields a last, blank line.
    while (begin <= text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        const std::string paragraph = text.substr(begin, end - begin);
        begin = end + 1;

        size_t i = 0;
        float indent = 0;
        for (; i < paragraph.size() && (paragraph[i] == '\t' || paragraph[i] == ' '); i++)
            indent = paragraph[i] == '\t' ? nextStop(indent) : indent + space;
        indent = std::min(indent, width / 4);

        Line line;
        float x = indent;
        // The kind of gap seen since the last word; a tab outweighs any spaces around it, and a
        // run of spaces counts as one.
        char separator = 0;
        while (i <= paragraph.size()) {
            size_t wordEnd = paragraph.find_first_of(" \t", i);
            if (wordEnd == std::string::npos)
                wordEnd = paragraph.size();
            const std::string word = paragraph.substr(i, wordEnd - i);
            if (!word.empty()) {
                float gap = 0;
                if (!line.empty())
                    gap = separator == '\t' ? nextStop(x) - x : space;
                const float wordWidth = font.StringWidth(word.c_str());
                // An empty line never wraps, so a word wider than the window stays whole on a line
                // of its own. With width 100, x = 80, a gap of 5 and a word of 20, the sum 105
                // starts a new line; a sum of exactly 100 would fit.
                if (!line.empty() && x + gap + wordWidth > width) {
                    lines.push_back(line);
                    line.clear();
                    x = indent;
                    gap = 0;
                }
                line.push_back(Run{x + gap, word});
                x += gap + wordWidth;
                separator = 0;
            }
            if (wordEnd < paragraph.size() && separator != '\t')
                separator = paragraph[wordEnd];
            i = wordEnd + 1;
        }
        // Pushed even when empty: a blank paragraph keeps its height.
        lines.push_back(line);
        if (end == text.size())
            break;
    }
    return lines;
}

// Whole pixels per line, or 14 if the font reports no height. The constructor and Draw must both
// use this, or the text would outgrow the room reserved for it.
float LineHeight(const BFont& font)
{
    font_height height;
    font.GetHeight(&height);
    const float line = std::ceil(height.ascent + height.descent + height.leading);
    return line > 0 ? line : 14;
}

// The alert's background: the stripe and mark of its type, and the text.
class AlertView : public BView {
public:
    AlertView(BRect frame, alert_type type, std::vector<Line> lines, float textLeft)
        : BView(frame, "alert", B_FOLLOW_ALL_SIDES, B_WILL_DRAW),
          fType(type),
          fLines(std::move(lines)),
          fTextLeft(textLeft)
    {
        SetViewColor(kPanelColor);
    }

    void Draw(BRect) override
    {
        // Drawn first, because DrawMark leaves its own font and colours set; the lines below
        // replace them.
        if (fType != B_EMPTY_ALERT)
            DrawMark();
        SetFont(be_plain_font);
        SetLowColor(kPanelColor);
        SetHighColor(kTextColor);
        font_height height;
        GetFontHeight(&height);
        const float line = LineHeight(*be_plain_font);
        float baseline = kMargin + height.ascent;
        for (const Line& runs : fLines) {
            for (const Run& run : runs)
                DrawString(run.text.c_str(), BPoint(fTextLeft + run.x, baseline));
            baseline += line;
        }
    }

private:
    void DrawMark()
    {
        SetHighColor(kPressedColor);
        FillRect(BRect(0, 0, kStripeWidth - 1, Bounds().bottom));
        // The disc covers x from 18 to 49 and overlaps the stripe's right edge. The constructor
        // starts the text at 60 from the same numbers, so change both together.
        const BRect mark(18, kMargin, 18 + kMarkSize - 1, kMargin + kMarkSize - 1);
        rgb_color color = {70, 120, 220, 255};
        // The blue "i" stays for B_INFO_ALERT, which has no branch below.
        const char* sign = "i";
        if (fType == B_IDEA_ALERT) {
            color = {240, 190, 30, 255};
            sign = "?";
        } else if (fType == B_WARNING_ALERT) {
            color = {240, 150, 0, 255};
            sign = "!";
        } else if (fType == B_STOP_ALERT) {
            color = {210, 40, 40, 255};
            sign = "!";
        }
        SetHighColor(color);
        FillEllipse(mark);
        SetHighColor(kFrameColor);
        StrokeEllipse(mark);

        BFont font(be_bold_font);
        font.SetSize(20);
        SetFont(&font);
        font_height height;
        font.GetHeight(&height);
        SetLowColor(color);
        SetHighColor(kLightColor);
        const float x = mark.left + (kMarkSize - font.StringWidth(sign)) / 2;
        DrawString(sign, BPoint(x, CenteredBaseline(this, mark)));
    }

    alert_type fType;
    std::vector<Line> fLines;
    float fTextLeft;
};

}  // namespace

// What a caller of Go() waits on; it outlives the alert, which deletes itself.
struct BAlert::Waiter {
    // Guards `done` and `which`, which the alert's thread writes while the caller of Go() waits.
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    int32 which = -1;
};

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
    const char* button2, button_width width, alert_type type)
    : BWindow(BRect(0, 0, kUsualWidth - 1, 99), title, B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
        B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE | B_ASYNCHRONOUS_CONTROLS),
      fButtons{NULL, NULL, NULL},
      fShortcuts{0, 0, 0},
      fButtonCount(0),
      fType(type),
      fInvoker(NULL),
      fFinished(false)
{
    const char* labels[3] = {button0, button1, button2};
    float widths[3] = {0, 0, 0};
    float widest = 0;
    // Stops at the first NULL, so a button2 given without a button1 is left out.
    for (const char* label : labels) {
        if (label == NULL)
            break;
        widths[fButtonCount] = be_plain_font->StringWidth(label) + 20;
        widest = std::max(widest, widths[fButtonCount]);
        fButtonCount++;
    }
    // A label 40 pixels wide gives 60 with its padding: B_WIDTH_AS_USUAL raises that to 75, while
    // B_WIDTH_FROM_LABEL keeps it.
    for (int32 i = 0; i < fButtonCount; i++) {
        if (width == B_WIDTH_FROM_WIDEST)
            widths[i] = widest;
        else if (width == B_WIDTH_AS_USUAL)
            widths[i] = std::max(widths[i], kUsualButtonWidth);
    }

    const float textLeft = type == B_EMPTY_ALERT ? kMargin : 18 + kMarkSize + kMargin;
    float rowWidth = 0;
    for (int32 i = 0; i < fButtonCount; i++)
        rowWidth += widths[i] + (i > 0 ? kButtonGap : 0);
    // Three usual buttons beside a mark need 60 + 241 + 10 = 311 pixels, which just exceeds the
    // usual 310 and widens the window.
    const float windowWidth = std::max(kUsualWidth, textLeft + rowWidth + kMargin);

    std::vector<Line> lines =
        LayOut(text != NULL ? text : "", *be_plain_font, windowWidth - textLeft - kMargin);
    float textBottom = kMargin + float(lines.size()) * LineHeight(*be_plain_font);
    // One short line must still leave room for the whole mark.
    if (type != B_EMPTY_ALERT)
        textBottom = std::max(textBottom, kMargin + kMarkSize);
    const float windowHeight = textBottom + kMargin + kButtonHeight + kMargin;

    // Centred across the main screen, in its upper third, as alerts traditionally stand.
    const BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
    // A BRect's width is one less than its pixel count, hence the + 1. On a screen 1920 pixels
    // wide, a 310-pixel alert starts at 805.
    const float left = std::floor(screen.left + (screen.Width() + 1 - windowWidth) / 2);
    const float top = std::floor(screen.top + (screen.Height() + 1 - windowHeight) / 3);
    MoveTo(left, top);
    // Must come before the view and buttons are made, since their frames are taken from Bounds().
    ResizeTo(windowWidth - 1, windowHeight - 1);

    auto view = new AlertView(Bounds(), type, std::move(lines), textLeft);
    AddChild(view);
    float right = Bounds().right - kMargin;
    // Placed from the right edge leftwards, so the last button always ends at the margin.
    for (int32 i = fButtonCount - 1; i >= 0; i--) {
        const BRect frame(right - widths[i] + 1, Bounds().bottom - kMargin - kButtonHeight + 1,
            right, Bounds().bottom - kMargin);
        auto message = new BMessage(kButtonPressed);
        message->AddInt32("which", i);
        fButtons[i] = new BButton(frame, "", labels[i], message);
        view->AddChild(fButtons[i]);
        fButtons[i]->SetTarget(this);
        // Both edges of a frame belong to it, so the extra 1 leaves exactly kButtonGap empty
        // pixels: a frame starting at 225 puts the next right edge at 216.
        right = frame.left - kButtonGap - 1;
    }
    if (fButtonCount > 0) {
        fButtons[fButtonCount - 1]->MakeDefault(true);
        fButtons[fButtonCount - 1]->MakeFocus(true);
    }
}

BAlert::~BAlert()
{
    // The alert owns the invoker, which is freed here even if no button was pressed.
    delete fInvoker;
}

int32 BAlert::Go()
{
    auto waiter = std::make_shared<Waiter>();
    // Set before Show(), since a button can be pressed as soon as the window is visible. The local
    // copy keeps the waiter alive; after Show() the alert may already be deleted, so no member may
    // be touched.
    fWaiter = waiter;
    Show();
    // Blocking the main thread would stop its event loop, so it keeps running that loop and tests
    // `done` in between.
    if (EventLoop::IsMainThread()) {
        RunMainLoopUntil([&] {
            std::lock_guard<std::mutex> guard(waiter->lock);
            return waiter->done;
        });
    } else {
        std::unique_lock<std::mutex> guard(waiter->lock);
        waiter->finished.wait(guard, [&] { return waiter->done; });
    }
    return waiter->which;
}

status_t BAlert::Go(BInvoker* invoker)
{
    fInvoker = invoker;
    Show();
    return B_OK;
}

void BAlert::SetShortcut(int32 index, char key)
{
    if (index >= 0 && index < fButtonCount)
        fShortcuts[index] = key;
}

char BAlert::Shortcut(int32 index) const
{
    return index >= 0 && index < fButtonCount ? fShortcuts[index] : 0;
}

BButton* BAlert::ButtonAt(int32 index) const
{
    return index >= 0 && index < fButtonCount ? fButtons[index] : NULL;
}

alert_type BAlert::Type() const
{
    return fType;
}

void BAlert::MessageReceived(BMessage* message)
{
    int32 which;
    if (message->what == kButtonPressed && message->FindInt32("which", &which) == B_OK) {
        // The result goes out before Quit(), which deletes the window; nothing may use the alert
        // afterwards.
        Finish(which);
        Quit();
        return;
    }
    BWindow::MessageReceived(message);
}

// Reports -1, which releases a waiting Go() but sends nothing through an invoker. After a button
// press, Finish ignores this call.
bool BAlert::QuitRequested()
{
    // Closed without a button (the close box, or the application quitting).
    Finish(-1);
    return true;
}

void BAlert::DispatchMessage(BMessage* message, BHandler* handler)
{
    const char* bytes;
    // Only single-byte keys can match, so a multi-byte UTF-8 character never triggers a shortcut
    // by its first byte.
    if (message->what == B_KEY_DOWN && message->FindString("bytes", &bytes) == B_OK
        && bytes[0] != '\0' && bytes[1] == '\0') {
        for (int32 i = 0; i < fButtonCount; i++) {
            // Tested before BWindow sees the key, so a shortcut wins over the focused view. If two
            // buttons share a key, the lower index is pressed.
            if (fShortcuts[i] != 0 && fShortcuts[i] == bytes[0]) {
                fButtons[i]->Invoke();
                return;
            }
        }
    }
    BWindow::DispatchMessage(message, handler);
}

void BAlert::Finish(int32 which)
{
    if (fFinished)
        return;
    fFinished = true;
    if (fInvoker != NULL && which >= 0) {
        // A copy, so the invoker's own message does not gain a "which" field. Without a message,
        // an empty one carries the index.
        BMessage sent(fInvoker->Message() != NULL ? *fInvoker->Message() : BMessage());
        sent.AddInt32("which", which);
        fInvoker->Invoke(&sent);
    }
    if (fWaiter) {
        {
            // Both values change under the lock, so a caller that sees `done` also sees the final
            // `which`.
            std::lock_guard<std::mutex> guard(fWaiter->lock);
            fWaiter->which = which;
            fWaiter->done = true;
            fWaiter->finished.notify_all();
        }
        fWaiter.reset();
        // A caller running the main loop inside Go() looks again once this arrives.
        EventLoop::Post([] {});
    }
}
