#ifndef REPLICANT_FRAME_H
#define REPLICANT_FRAME_H

#include <View.h>

// What a replicant's menu asks of the shelf window, with the replicant's id
// in the int32 field "replicant".
enum : uint32 {
    kMsgAboutReplicant = 'shAb',
    kMsgRemoveReplicant = 'shRm',
};

// The place of one replicant on the shelf: the replicant itself at its own
// frame, and under it a strip with the replicant's menu, the buttons "About"
// and "Remove".
class TReplicantFrame : public BView {
public:
    // frame: in the window; menuTop: the row under the replicant's area,
    // where the menu strip starts.
    TReplicantFrame(BRect frame, BView* replicant, float menuTop, int32 id);

    BView* Replicant() const { return fReplicant; }
    // Hands the replicant back to the caller, for a frame of another size.
    BView* TakeReplicant();

private:
    BView* fReplicant;
};

#endif // REPLICANT_FRAME_H
