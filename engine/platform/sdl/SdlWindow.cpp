// The SDL window and its GLES 3 context, on the desktop or on the offscreen driver with a framebuffer of
// the window's size. Easy to get wrong: the driver hint a headless window set lingers in SDL and must be
// reset before a desktop window, and the headless framebuffer follows each resize itself.
#include "engine/platform/sdl/SdlWindow.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/render/gles/GlObjects.h"

namespace engine {

namespace {

// Mesa frees its driver state only when the driver library is unloaded, which SDL does with the last GL
// window. Unloading and loading it again costs a second per window under llvmpipe and makes leak
// checkers report the driver's own globals, so once a context exists we keep the driver mapped for the
// rest of the process (RTLD_NOLOAD | RTLD_NODELETE only pins libraries already loaded).
void KeepGraphicsDriverLoaded() {
    // The pin lasts for the process, so later windows skip the walk over the loaded libraries.
    static bool done = false;
    if (done) return;
    done = true;
    // Visits each library loaded in the process. The lambda captures nothing, so it converts to
    // the plain function pointer this C call takes.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            // The main program is usually listed with an empty name, which matches none of the
            // parts.
            std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            for (std::string_view part :
                 {"/dri/", "libEGL_mesa", "libGLX_mesa", "libglapi", "libgallium", "libLLVM"})
                if (name.find(part) != std::string_view::npos) {
                    // The returned handle is dropped, as RTLD_NODELETE keeps the library mapped
                    // without it. One matching part is enough, hence the break.
                    dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
                    break;
                }
            // Zero continues the walk; any other value would end it at this library.
            return 0;
        },
        nullptr);
}

// glGetString returns null on failure, for instance with no current context. The empty string this
// gives then fails the version check in Create.
std::string GlString(GLenum name) {
    const char* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? s : "";
}

// Logs the reason and also hands it to the caller if a string was passed. Create ignores the
// result and returns null itself.
bool Fail(std::string* error, const std::string& message) {
    Log::Error("SdlWindow: " + message);
    if (error) *error = message;
    return false;
}

}  // namespace

// The headless frame: colour + depth renderbuffers of the window size, bound for the whole run.
struct SdlWindow::HeadlessTarget {
    // These initialisers create GL objects, so a HeadlessTarget may only be made, and destroyed,
    // while the window's context is current.
    gl::Framebuffer framebuffer = gl::MakeFramebuffer();
    gl::Renderbuffer color = gl::MakeRenderbuffer();
    gl::Renderbuffer depth = gl::MakeRenderbuffer();
    // The last size that gave a complete framebuffer; GetDrawableSize reports it.
    int width = 0, height = 0;

    // Gives both renderbuffers new storage and attaches them again, so it serves for the first
    // setup and for every later resize. The old contents are lost. On failure it returns false and
    // keeps the recorded size.
    bool Resize(int w, int h, int depthBits) {
        // An attachment with a zero side makes the framebuffer incomplete, so 0 x 480 becomes 1 x
        // 480.
        w = w > 0 ? w : 1;
        h = h > 0 ? h : 1;
        glBindRenderbuffer(GL_RENDERBUFFER, color.get());
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, depth.get());
        // GL ES 3 guarantees both formats. Any request above 16 bits gets 24.
        glRenderbufferStorage(GL_RENDERBUFFER, depthBits > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16,
                              w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        // Stays bound on return, so drawing that follows lands in the renderbuffers.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.get());
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color.get());
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth.get());
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
        width = w;
        height = h;
        return true;
    }
};

// The context must be current here, because GlString asks GL for both strings. They are copied, so
// they can be read later whichever context is current.
SdlGlContext::SdlGlContext(SDL_Window* window, void* context)
    : mWindow(window), mContext(context), mVersion(GlString(GL_VERSION)), mRenderer(GlString(GL_RENDERER)) {}

SdlGlContext::~SdlGlContext() {
    if (mContext) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(mContext));
}

bool SdlGlContext::MakeCurrent() {
    if (SDL_GL_MakeCurrent(mWindow, static_cast<SDL_GLContext>(mContext)) != 0) {
        Log::Error(std::string("SdlGlContext: cannot make the context current: ") + SDL_GetError());
        return false;
    }
    return true;
}

// SDL applies the swap interval to the current context, so call MakeCurrent first if another one
// may be active.
bool SdlGlContext::SetVSync(bool on) {
    return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0;
}

SdlWindow::SdlWindow() = default;

std::unique_ptr<SdlWindow> SdlWindow::Create(const WindowConfig& config, std::string* error) {
    // Held by the pointer from the start, so each early return below runs the destructor, which
    // releases just what was acquired so far. The constructor is private, which rules out
    // make_unique.
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    w->mDepthBits = config.depthBits;
    w->mFullscreenKey = config.fullscreenKey;
    if (!config.headless) {
        // An earlier headless window leaves SDL's driver hint on "offscreen"; a desktop window must not
        // inherit it.
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    } else {
        // Once video runs its driver is fixed, and the init call below only adds a reference. All
        // that is left is to warn if the driver is another one.
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
            const char* current = SDL_GetCurrentVideoDriver();
            if (!current || std::strcmp(current, "offscreen") != 0)
                Log::Warning(std::string("SdlWindow: video already runs on '") + (current ? current : "?") +
                             "', the headless window uses it too");
        } else {
            // SDL picks its driver when video starts, so the hint has to be set before the init
            // call.
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        }
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Fail(error, std::string("SDL video did not start: ") + SDL_GetError());
        return nullptr;
    }
    // Set only after a successful start, so the destructor's quit always matches one init.
    w->mVideoHeld = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    // Taken from the driver in use, not from config.headless: a headless request on a running
    // desktop driver gives false, and a desktop request that ends up on "offscreen" gives true.
    w->mHeadless = driver && std::strcmp(driver, "offscreen") == 0;

    // GL attributes are global in SDL, so values set for an earlier window are cleared first. All
    // of them must be in place before the window is created, since its pixel format is chosen from
    // them.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, config.depthBits);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (config.fullscreen && !w->mHeadless) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Sizes of zero or less become 1.
    const int width = config.width > 0 ? config.width : 1, height = config.height > 0 ? config.height : 1;
    w->mWindow = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                  height, flags);
    if (!w->mWindow) {
        Fail(error, std::string("no window on '") + (driver ? driver : "?") + "': " + SDL_GetError());
        return nullptr;
    }
    w->mWindowId = SDL_GetWindowID(w->mWindow);
    // SDL also makes the new context current, which the string queries, the swap interval and the
    // framebuffer setup below rely on.
    SDL_GLContext context = SDL_GL_CreateContext(w->mWindow);
    if (!context) {
        Fail(error, std::string("no OpenGL ES 3.0 context: ") + SDL_GetError());
        return nullptr;
    }
    w->mContext.reset(new SdlGlContext(w->mWindow, context));
    // Done before the version check, so the driver stays mapped even if this context is rejected.
    KeepGraphicsDriverLoaded();
    int major = 0, minor = 0;
    const std::string& version = w->mContext->Version();
    // "OpenGL ES 3.2 Mesa 22.3.6" gives 3 and 2 and passes. "OpenGL ES 2.0" fails on the major
    // number, and a desktop string such as "4.6" does not match the prefix at all.
    if (std::sscanf(version.c_str(), "OpenGL ES %d.%d", &major, &minor) != 2 || major < 3) {
        Fail(error, "the context is '" + version + "', not OpenGL ES 3");
        return nullptr;
    }
    // A driver that refuses vsync does not make Create fail.
    w->mContext->SetVSync(config.vsync && !w->mHeadless);
    // On a desktop driver mTarget stays null, which sends the other methods to the real window.
    if (w->mHeadless) {
        w->mTarget = std::make_unique<HeadlessTarget>();
        if (!w->mTarget->Resize(width, height, config.depthBits)) {
            Fail(error, "the headless framebuffer is incomplete");
            return nullptr;
        }
    }
    Log::Info("SdlWindow: " + version + " on " + w->mContext->Renderer() + " (" + (driver ? driver : "?") +
              " video)");
    return w;
}

// Also runs for a window that Create gave up on, so each step allows for its part being absent.
SdlWindow::~SdlWindow() {
    // GL objects first, while their context still exists; then the context, the window and SDL.
    if (mTarget && mContext) mContext->MakeCurrent();
    mTarget.reset();
    mContext.reset();
    if (mWindow) SDL_DestroyWindow(mWindow);
    if (mVideoHeld) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::GetSize(int& width, int& height) const {
    SDL_GetWindowSize(mWindow, &width, &height);
}

void SdlWindow::GetDrawableSize(int& width, int& height) const {
    // The framebuffer is what gets drawn to, so its size counts here, not the SDL window's.
    if (mTarget) {
        width = mTarget->width;
        height = mTarget->height;
        return;
    }
    SDL_GL_GetDrawableSize(mWindow, &width, &height);
}

void SdlWindow::SetSize(int width, int height) {
    SDL_SetWindowSize(mWindow, width, height);
    if (mTarget) {
        int w = 0, h = 0;
        // Asks for the size the window really has, which may differ from the request. The
        // framebuffer follows at once, so frames drawn before the next PollEvents already have the
        // new size.
        SDL_GetWindowSize(mWindow, &w, &h);
        if (!mTarget->Resize(w, h, mDepthBits))
            Log::Error("SdlWindow: the headless framebuffer is incomplete");
    }
}

bool SdlWindow::SetFullscreen(bool on) {
    // Stored only on the way in. If a 1280 x 720 window is fullscreen at 1920 x 1080 and
    // SetFullscreen(true) is called again, 1280 x 720 is kept for the return.
    if (on && !IsFullscreen()) SDL_GetWindowSize(mWindow, &mWindowedWidth, &mWindowedHeight);
    if (SDL_SetWindowFullscreen(mWindow, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Error(std::string("SdlWindow: fullscreen switch refused: ") + SDL_GetError());
        return false;
    }
    // SDL keeps the fullscreen size until the window manager reports a new one, which some never do:
    // the layout would stay at the screen's size in a small window. Asking for the old size again
    // updates both.
    if (!on && mWindowedWidth > 0 && mWindowedHeight > 0)
        SDL_SetWindowSize(mWindow, mWindowedWidth, mWindowedHeight);
    // Some drivers (offscreen among them) report success and change nothing.
    if (IsFullscreen() != on) {
        Log::Warning("SdlWindow: the video driver ignored the fullscreen switch");
        return false;
    }
    return true;
}

bool SdlWindow::IsFullscreen() const {
    // The desktop flag contains the bit of plain fullscreen, so testing for non-zero would accept
    // exclusive fullscreen too. Comparing the whole mask does not.
    return (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void SdlWindow::Swap() {
    if (mTarget) {
        // Nothing to present; flushing keeps a headless run's GPU work from piling up across frames.
        glFlush();
        return;
    }
    SDL_GL_SwapWindow(mWindow);
}

float SdlWindow::DisplayDpi() const {
    if (mHeadless || !mWindow) return 0;
    float ddpi = 0;
    // A failed display lookup gives a negative index, which this call rejects, so that case also
    // ends as 0.
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(mWindow), &ddpi, nullptr, nullptr) != 0) return 0;
    return ddpi;
}

// Runs until the queue is empty. The fullscreen key is not consumed: the hooks have already
// received it when the switch happens.
std::vector<WindowEvent> SdlWindow::PollEvents() {
    std::vector<WindowEvent> out;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // A copy, so a hook may remove itself or others while it runs.
        if (!mHooks.empty()) {
            // The copy also means that a hook removed during this event may still get it, and one
            // added during it starts with the next event.
            auto hooks = mHooks;
            for (auto& [token, hook] : hooks) hook(e);
        }
        // Desktop and offscreen drivers both switch; one that refuses leaves a warning in the log.
        if (mFullscreenKey && e.type == SDL_KEYDOWN && !e.key.repeat &&
            e.key.keysym.scancode == SDL_SCANCODE_F11 && ToggleFullscreen())
            Application::ReportFullscreenChanged(IsFullscreen());
        // Quit belongs to the application and carries no window id, so it is handled before the
        // filter below.
        if (e.type == SDL_QUIT) {
            out.push_back({WindowEventType::Quit});
            continue;
        }
        // With several windows open, events of the others are left out of the result, though the
        // hooks have seen them.
        if (e.type != SDL_WINDOWEVENT || e.window.windowID != mWindowId) continue;
        switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
                // After SetSize the framebuffer usually has the new size already, and the
                // comparison then saves allocating it again.
                if (mTarget && (mTarget->width != e.window.data1 || mTarget->height != e.window.data2))
                    mTarget->Resize(e.window.data1, e.window.data2, mDepthBits);
                WindowEvent r{WindowEventType::Resized};
                // The event's own numbers are screen coordinates, while the result carries pixels:
                // on a display scaled by two, a width of 1280 is reported as 2560.
                GetDrawableSize(r.width, r.height);
                out.push_back(r);
                break;
            }
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                out.push_back({WindowEventType::FocusGained});
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                out.push_back({WindowEventType::FocusLost});
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                out.push_back({WindowEventType::Minimized});
                break;
            case SDL_WINDOWEVENT_RESTORED:
                out.push_back({WindowEventType::Restored});
                break;
            default:
                break;
        }
    }
    return out;
}

int SdlWindow::AddRawEventHook(RawEventHook hook) {
    // Tokens count up from 1 and are not reused after a removal, so an old token cannot remove a
    // newer hook. Hooks run in the order they were added.
    const int token = mNextHook++;
    mHooks.emplace_back(token, std::move(hook));
    return token;
}

void SdlWindow::RemoveRawEventHook(int token) {
    // The remaining hooks keep their order.
    std::erase_if(mHooks, [token](const auto& h) { return h.first == token; });
}

}  // namespace engine
