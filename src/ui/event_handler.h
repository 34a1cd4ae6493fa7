#pragma once

#include <QObject>
#include <functional>

// Turns a lambda into a slot owned by a widget: the handler goes away with
// its owner, so a connection made through it can never outlive the widget.
//   connect(button, &QPushButton::clicked, TEventHandler::Init(button, [](QObject *s) {...}),
//           &TEventHandler::Fire);
class TEventHandler : public QObject {
    Q_OBJECT
public:
    using THandler = std::function<void(QObject *Sender)>;

    explicit TEventHandler(QObject *owner) : QObject(owner) {}

    static TEventHandler *Init(QObject *Owner, THandler Handler)
    {
        auto *handler = new TEventHandler(Owner);
        handler->Attach(std::move(Handler));
        return handler;
    }

    TEventHandler *Attach(THandler Handler)
    {
        FHandler = std::move(Handler);
        return this;
    }

public slots:
    // Calls the handler with the signal's sender (or the owner when called directly).
    void Fire()
    {
        if (FHandler)
            FHandler(sender() ? sender() : parent());
    }

private:
    THandler FHandler;
};
