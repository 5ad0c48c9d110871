#ifndef T_VAXEN_VIEW_H
#define T_VAXEN_VIEW_H

#include "Export.h"
#include "TReadoutPicture.h"

#include <View.h>

class BArchivable;
class BMessage;
class Mlm78;
class TProgressBar;

// The whole monitor: one load bar per processor, fed on every tick, and the
// temperatures, fan speeds and voltages around them, read from the sensor and
// redrawn on every fifth tick. If the sensor cannot be opened, the view shows
// a stop alert, asks the application to quit, and from then on neither
// creates bars nor reads the sensor.
class SORVANE_EXPORT TVaxenView : public BView {
public:
    TVaxenView(BRect frame);
    TVaxenView(BMessage* archive);
    virtual ~TVaxenView();

    // The base archive and the application's signature in "add_on"; none of
    // the view's own state.
    SORVANE_HIDDEN virtual status_t Archive(BMessage* archive, bool deep = true) const;
    // Answers B_ABOUT_REQUESTED with the About box.
    virtual void MessageReceived(BMessage* message);
    virtual void AttachedToWindow();
    virtual void Draw(BRect updateRect);
    // One tick: every bar gets its processor's busy time; every fifth tick
    // the sensor is read again and the readouts redrawn.
    virtual void Pulse();

    // The readouts. Each clears its own area and draws the sensor's values as
    // they stand; none reads the device. From the tick, a readout that would
    // paint exactly what it painted last, with nothing drawn over it since,
    // paints nothing.
    virtual void DrawTemps();
    virtual void DrawFans();
    virtual void DrawVolts();

    // A new view for an archive of this class; NULL, with nothing opened,
    // for any other.
    static BArchivable* Instantiate(BMessage* archive);

protected:
    int32 cpuCount;
    TProgressBar** bars;
    bigtime_t lastTime;
    int32 tickCount;
    Mlm78* sensor;

private:
    void do_init();
    // Paints picture unless the tick is refreshing and shown, what the
    // readout painted last, is the same; then keeps it as shown.
    SORVANE_HIDDEN void ShowReadout(const TReadoutPicture& picture, TReadoutPicture* shown);

    // What each readout last painted into the window's store. Draw and a
    // new window start them anew.
    TReadoutPicture fShownTemps;
    TReadoutPicture fShownFans;
    TReadoutPicture fShownVolts;
    // True while the tick's refresh runs the readouts.
    bool fRefreshing = false;
};

#endif // T_VAXEN_VIEW_H
