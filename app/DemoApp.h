// The demo's application: builds everything once in setup, then per frame runs the music clock,
// switches and runs the effects, composes the layers and lays the scanline overlay; three keys.
#pragma once

#include "ds/CEffectList.h"
#include "kit/app/App.h"

class DemoApp : public kit::app::App {
public:
    // Without `warmUp` setup skips its warm-up (for the tests and benchmarks that compare with it).
    explicit DemoApp(bool warmUp = true) : mWarmUp(warmUp) {}
    ~DemoApp() override = default;
    void setup() override;
    void update() override;
    void draw() override;
    void keyDown(kit::app::KeyEvent event) override;
    void cleanup() override;

    bool isPaused() const { return mPaused; }

private:
    friend struct DemoAppProbe; // tests look at the effect list through it

    // The end of every drawn frame: depth off, the layer composite from order 5 on, the scanline overlay.
    void composeAndOverlay();
    void drawScanlines();

    bool mPaused = false;
    ds::CEffectList* mEffectList = nullptr;
    bool mWarmUp = true;
};
