#pragma once

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <functional>

// Hands presses of one mouse button on a widget to a handler, which takes
// them over (the widget does not see them).
class TMousePressFilter : public QObject {
public:
    using THandler = std::function<void(const QPoint &Pos, Qt::KeyboardModifiers Modifiers)>;

    TMousePressFilter(QWidget *watched, Qt::MouseButton button, THandler handler)
        : QObject(watched), FButton(button), FHandler(std::move(handler))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == FButton) {
                FHandler(mouse->position().toPoint(), mouse->modifiers());
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Qt::MouseButton FButton;
    THandler FHandler;
};
