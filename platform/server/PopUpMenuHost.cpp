// Native pop-up menus on QMenu: one menu per request, reported through signals, never a nested loop.
#include <server/PopUpMenuHost.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <QEventLoop>

#include <condition_variable>
#include <memory>
#include <mutex>

#include <interface/InterfaceDefs.h>
#include <server/DisplayServer.h>
#include <server/EventLoop.h>

namespace BPrivate {

namespace {

// Labels are plain text: '&' would otherwise mark a mnemonic.
QString PlainLabel(const std::string& label)
{
    return QString::fromStdString(label).replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString ShortcutText(char key, uint32 modifiers)
{
    QString text;
    if (modifiers & B_CONTROL_KEY)
        text += QLatin1String("Ctrl+");
    if (modifiers & B_OPTION_KEY)
        text += QLatin1String("Meta+");
    if (modifiers & B_SHIFT_KEY)
        text += QLatin1String("Shift+");
    // The command key is the one every shortcut uses; on this host it is Alt.
    text += QLatin1String("Alt+");
    text += QChar::fromLatin1(key).toUpper();
    return text;
}

}  // namespace

void OpenPopUpMenu(const std::vector<PopUpMenuRow>& rows, int32 x, int32 y,
    std::function<void(int32 chosen)> done)
{
    EventLoop::AssertMainThread("OpenPopUpMenu");

    auto menu = new QMenu;

    // `done` fires once: the first of a choice, a dismissal or the menu's destruction wins.
    auto report = std::make_shared<std::function<void(int32)>>(std::move(done));
    auto finish = [report](int32 chosen) {
        if (*report) {
            auto callback = std::move(*report);
            *report = nullptr;
            callback(chosen);
        }
    };

    for (size_t i = 0; i < rows.size(); i++) {
        const PopUpMenuRow& row = rows[i];
        if (row.separator) {
            menu->addSeparator();
            continue;
        }
        QString text = PlainLabel(row.label);
        if (row.shortcut != 0)
            text += QLatin1Char('\t') + ShortcutText(row.shortcut, row.modifiers);
        QAction* action = menu->addAction(text);
        action->setEnabled(row.enabled);
        if (row.marked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        const int32 index = int32(i);
        QObject::connect(action, &QAction::triggered, menu, [finish, index] { finish(index); });
    }

    // QMenu hides itself before it emits the chosen action's signal, so a dismissal is decided
    // only once the events of this turn have been handled.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [finish, menu] {
        QTimer::singleShot(0, qApp, [finish, guard = QPointer<QMenu>(menu)] {
            finish(-1);
            if (guard)
                guard->deleteLater();
        });
    });
    QObject::connect(menu, &QObject::destroyed, qApp, [finish] { finish(-1); });

    if (menu->isEmpty()) {
        // Nothing to choose: a menu without rows would not show at all.
        QTimer::singleShot(0, qApp, [finish] { finish(-1); });
        menu->deleteLater();
        return;
    }
    int32 originX = 0, originY = 0;
    ScreenOrigin(&originX, &originY);
    menu->popup(QPoint(x + originX, y + originY));
}

int32 RunPopUpMenu(const std::vector<PopUpMenuRow>& rows, int32 x, int32 y)
{
    if (EventLoop::IsMainThread()) {
        int32 result = -1;
        QEventLoop loop;
        OpenPopUpMenu(rows, x, y, [&](int32 chosen) {
            result = chosen;
            loop.quit();
        });
        loop.exec();
        return result;
    }

    struct Wait {
        std::mutex lock;
        std::condition_variable closed;
        bool done = false;
        int32 chosen = -1;
    };
    auto wait = std::make_shared<Wait>();
    EventLoop::Post([wait, rows, x, y] {
        OpenPopUpMenu(rows, x, y, [wait](int32 chosen) {
            std::lock_guard<std::mutex> guard(wait->lock);
            wait->chosen = chosen;
            wait->done = true;
            wait->closed.notify_all();
        });
    });
    std::unique_lock<std::mutex> guard(wait->lock);
    wait->closed.wait(guard, [&] { return wait->done; });
    return wait->chosen;
}

}  // namespace BPrivate
