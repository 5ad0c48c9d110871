/*
 * Joins a replicant and its strip of buttons in one view, so that the window places and removes
 * them together. A click on the strip changes nothing here: it posts a message with the
 * replicant's id to the window, which finds the replicant by it. TakeReplicant has to come before
 * the frame is deleted when the replicant is to live on.
 */
#include "ReplicantFrame.h"

#include "ShelfLayout.h"

#include <Message.h>
#include <Window.h>

using namespace ShelfLayout;

namespace {

// The strip under a replicant: one button per entry of its menu.
class TReplicantMenu : public BView {
public:
    TReplicantMenu(BRect frame, int32 id)
        : BView(frame, "replicant menu", B_FOLLOW_NONE, B_WILL_DRAW), fId(id) {
        SetViewColor(kShelfColor);
    }

    void Draw(BRect) override {
        static const char* const kLabels[kButtonCount] = {"About", "Remove"};
        SetLowColor(kButtonColor);
        for (int32 i = 0; i < kButtonCount; i++) {
            const BRect button = ButtonFrame(i);
            SetHighColor(kButtonColor);
            FillRect(button);
            SetHighColor(kEdgeColor);
            StrokeRect(button);
            SetHighColor(kTextColor);
            // Width() is right minus left, 59 for a button 60 pixels wide, hence the + 1; a label
            // 30 wide then starts 15 pixels in.
            const float left = button.left + (button.Width() + 1 - StringWidth(kLabels[i])) / 2;
            DrawString(kLabels[i], BPoint(left, button.bottom - 5));
        }
    }

    void MouseDown(BPoint where) override {
        for (int32 i = 0; i < kButtonCount; i++) {
            if (!ButtonFrame(i).Contains(where))
                continue;
            // The window acts on it after this click: removing the replicant
            // removes this strip too.
            BMessage request(i == kAboutButton ? kMsgAboutReplicant : kMsgRemoveReplicant);
            request.AddInt32("replicant", fId);
            Window()->PostMessage(&request);
        }
    }

private:
    int32 fId;
};

} // namespace

TReplicantFrame::TReplicantFrame(BRect frame, BView* replicant, float menuTop, int32 id)
    : BView(frame, "replicant frame", B_FOLLOW_NONE, 0), fReplicant(replicant) {
    SetViewColor(kShelfColor);
    AddChild(replicant);
    AddChild(new TReplicantMenu(BRect(0, menuTop, frame.Width(), menuTop + kMenuHeight - 1), id));
}

BView* TReplicantFrame::TakeReplicant() {
    BView* replicant = fReplicant;
    // A view deletes the children it still has, so the replicant must be detached to outlast this
    // frame.
    RemoveChild(replicant);
    fReplicant = nullptr;
    return replicant;
}
