#include "app/DemoApp.h"

#include "app/Resources.h"
#include "app/WarmUp.h"
#include "ds/Music.h"
#include "ds/SharedData.h"
#include "fx/CIntroFX.h"
#include "fx/CLogoFX.h"
#include "kit/gl/gl.h"
#include "kit/sys/MessageBox.h"

using namespace kit;

namespace {
const ColorA kScanlineA(0.15f, 0.15f, 0.15f, 0.25f);
const ColorA kScanlineB(0.25f, 0.25f, 0.25f, 0.25f);
const ds::Span kIntroSpan{5, 0, 33, 63};
const ds::Span kLogoSpan{0, 0, 4, 15};

void errorBox(const char* text) {
    sys::messageBox(text, "Error");
}
} // namespace

void DemoApp::setup() {
    // No step returns early: a failure shows its message, asks to quit and setup runs on.
    if (!initSharedData()) {
        errorBox("Can't init shared data!");
        quit();
    }
    hideCursor();
    if (!ds::musicInit(gMusicModule, kMusicModuleLength)) {
        errorBox("Can't init demo system!");
        quit();
    }
    mEffectList = new ds::CEffectList();
    // Every member has an initialiser of its own (the base's too), so nothing starts undefined.
    CIntroFX* intro = new CIntroFX();
    intro->setName("Intro FX");
    intro->setActive(false);
    intro->setSpan(kIntroSpan);
    mEffectList->add(intro);

    // Added second: its init draws its sprite layout from the generators after the intro's.
    CLogoFX* logo = new CLogoFX();
    logo->setName("Logo FX");
    logo->setActive(true);
    logo->setSpan(kLogoSpan);
    mEffectList->add(logo);

    // Every shader variant the frames use is compiled now, not on the frame that first needs it. No frame
    // follows a quit.
    if (mWarmUp && !isQuitRequested()) {
        warmUp(*intro, *logo, [this] { composeAndOverlay(); });
    }
    mPaused = false;
}

void DemoApp::update() {
    if (mPaused) {
        return;
    }
    ds::musicUpdate();
    mEffectList->sync();
    for (ds::CEffect* effect : mEffectList->getActiveEffects()) {
        if (effect->isActive()) {
            effect->update();
        }
    }
}

void DemoApp::draw() {
    if (mPaused) {
        return;
    }
    for (ds::CEffect* effect : mEffectList->getActiveEffects()) {
        if (effect->isActive()) {
            effect->draw();
        }
    }
    composeAndOverlay();
}

void DemoApp::composeAndOverlay() {
    gl::disableDepthRead();
    gl::disableDepthWrite();
    if (ds::getOrder() > 4) {
        drawLayerComposite();
    }
    drawScanlines();
}

void DemoApp::drawScanlines() {
    gl::enableAlphaBlending();
    gl::lineWidth(4.0f);
    gl::begin(GL_LINES);
    // The size is read again for every line, so the overlay follows a resize at once.
    for (int y = 0, k = 0; y < getWindow()->getSize().y; y += 4, k = 1 - k) {
        gl::color(k == 0 ? kScanlineA : kScanlineB);
        gl::vertex(glm::vec2(0.0f, static_cast<float>(y)));
        gl::vertex(glm::vec2(static_cast<float>(getWindow()->getSize().x), static_cast<float>(y)));
    }
    gl::end();
    gl::disableBlending();
}

void DemoApp::keyDown(app::KeyEvent event) {
    if (event.getChar() == 'f') {
        setFullScreen(!isFullScreen(), app::FullScreenOptions());
    } else if (event.getCode() == app::KeyEvent::KEY_SPACE) {
        mPaused = !mPaused;
        ds::musicPause(mPaused);
    } else if (event.getCode() == app::KeyEvent::KEY_ESCAPE) {
        quit();
    }
}

void DemoApp::cleanup() {
    delete mEffectList;
    mEffectList = nullptr;
    ds::musicShutdown();
}
