#include "platform/qt/keyboard_hook.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <algorithm>
#include <vector>

namespace platform {
namespace {

constexpr uint16_t vk_numpad0 = 0x60;

struct KeyRange {
    int first_qt;
    int last_qt;
    uint16_t first_vk;
};

struct SingleKey {
    int qt;
    uint16_t vk;
};

constexpr KeyRange key_ranges[] = {
    {Qt::Key_F1, Qt::Key_F24, VK_F1},
    {Qt::Key_0, Qt::Key_9, 0x30},
    {Qt::Key_A, Qt::Key_Z, 0x41},
    {Qt::Key_PageUp, Qt::Key_PageDown, 0x21},
};

constexpr SingleKey single_keys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},        {Qt::Key_Backtab, 0x09},
    {Qt::Key_Clear, 0x0C},     {Qt::Key_Return, 0x0D},     {Qt::Key_Enter, 0x0D},
    {Qt::Key_Shift, 0x10},     {Qt::Key_Control, 0x11},    {Qt::Key_Alt, 0x12},
    {Qt::Key_Pause, 0x13},     {Qt::Key_CapsLock, 0x14},   {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},     {Qt::Key_End, 0x23},        {Qt::Key_Home, 0x24},
    {Qt::Key_Left, 0x25},      {Qt::Key_Up, 0x26},         {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},      {Qt::Key_Print, 0x2C},      {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},    {Qt::Key_Meta, 0x5B},       {Qt::Key_Menu, 0x5D},
    {Qt::Key_NumLock, 0x90},   {Qt::Key_ScrollLock, 0x91},
};

uint16_t virtual_key_of(const QKeyEvent& e) {
    const int key = e.key();
    // Keypad digits have keys of their own on the platform the codes come from.
    if (e.modifiers().testFlag(Qt::KeypadModifier) && key >= Qt::Key_0 && key <= Qt::Key_9) {
        return static_cast<uint16_t>(vk_numpad0 + (key - Qt::Key_0));
    }
    return virtual_key_from_qt(key);
}

// One filter per installed hook. It watches only window objects: the window
// system hands each key to a window, which then forwards it to its focus
// widget and on to the parents, and those later steps must not count again.
class HookFilter : public QObject {
  public:
    HookFilter(KeyboardHookProc proc, QObject* parent) : QObject(parent), proc_(proc) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        const QEvent::Type type = e->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
        if (!watched->isWindowType()) return false;
        const auto& key = static_cast<const QKeyEvent&>(*e);
        const bool release = type == QEvent::KeyRelease;
        // A held key arrives as pairs of auto-repeat release and press; the
        // hook's model is one press, repeated presses and one final release.
        if (release && key.isAutoRepeat()) return false;
        intptr_t flags = 1;
        if (release) flags |= KF_RELEASE | KF_REPEAT;
        if (!release && key.isAutoRepeat()) flags |= KF_REPEAT;
        return proc_(HC_ACTION, virtual_key_of(key), flags) != 0;
    }

  private:
    KeyboardHookProc proc_;
};

struct Installed {
    HookHandle handle;
    QPointer<HookFilter> filter;  // null once the application took its children down
};

// Touched on the UI thread only.
std::vector<Installed>& installed_hooks() {
    static std::vector<Installed> hooks;
    return hooks;
}

}  // namespace

uint16_t virtual_key_from_qt(int qt_key) {
    for (const KeyRange& r : key_ranges) {
        if (qt_key >= r.first_qt && qt_key <= r.last_qt) {
            return static_cast<uint16_t>(r.first_vk + (qt_key - r.first_qt));
        }
    }
    for (const SingleKey& k : single_keys) {
        if (k.qt == qt_key) return k.vk;
    }
    return 0;
}

HookHandle install_keyboard_hook(KeyboardHookProc proc) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || proc == nullptr) return nullptr;
    // A child of the application, so a hook never removed goes with it.
    auto* filter = new HookFilter(proc, app);
    app->installEventFilter(filter);
    auto& hooks = installed_hooks();
    // Entries whose filter went with an earlier application could share the new address.
    std::erase_if(hooks, [](const Installed& h) { return h.filter.isNull(); });
    hooks.push_back({filter, filter});
    return filter;
}

bool remove_keyboard_hook(HookHandle handle) {
    auto& hooks = installed_hooks();
    const auto it = std::find_if(hooks.begin(), hooks.end(),
                                 [&](const Installed& h) { return h.handle == handle; });
    if (it == hooks.end()) return false;
    QPointer<HookFilter> filter = it->filter;
    hooks.erase(it);
    if (filter) {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(filter);
        delete filter.data();
    }
    return true;
}

}  // namespace platform
