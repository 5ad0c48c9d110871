#ifndef T_VAXEN_VIEW_H
#define T_VAXEN_VIEW_H

#include "Export.h"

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
    // they stand; none reads the device.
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
};

#endif // T_VAXEN_VIEW_H
