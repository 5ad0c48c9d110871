#ifndef _T_PROGRESS_BAR_H
#define _T_PROGRESS_BAR_H

#include <View.h>

// The load of one processor: an outline, twenty segments lit from the left in
// rising shades of green, and a red marker. Update turns the growth of the
// processor's busy time into a count of lit segments and paints only what
// changed; Draw repaints the outline and the segments, never the marker.
class TProgressBar : public BView {
public:
    TProgressBar(BRect frame, const char* name);
    virtual ~TProgressBar();

    virtual void Draw(BRect updateRect);

    // activeTime: the processor's cumulative busy time in microseconds;
    // factor: segments per busy microsecond. Draws at once, so it is called
    // with the bar in a window whose lock the caller holds.
    virtual void Update(int64 activeTime, double factor);

    bigtime_t PrevActive() const { return prevActive; }
    int32 Lit() const { return lit; }
    int32 Marker() const { return marker; }
    int32 HistorySum() const { return historySum; }
    int32 HistoryAt(int32 slot) const { return history[slot]; }
    int32 HistoryIndex() const { return historyIndex; }

private:
    bigtime_t prevActive;
    int32 lit;
    int32 marker;
    int32 historySum;
    int32* history;
    int32 historyIndex;
};

#endif // _T_PROGRESS_BAR_H
