#pragma once

#include <QString>
#include <exception>

// Base of the program's own exceptions. The message is the text shown to the
// user, so it is kept as a QString; what() gives it as UTF-8 for logs.
class EHalvexError : public std::exception {
public:
    explicit EHalvexError(QString message)
        : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
    const QString &message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// Declares a purpose-named exception class: HALVEX_DECLARE_ERROR(EBinData);
#define HALVEX_DECLARE_ERROR(Name)                                  \
    class Name : public EHalvexError {                              \
    public:                                                         \
        using EHalvexError::EHalvexError;                           \
    }

// The text to show the user for any exception: our own carry it as written,
// others give what() as UTF-8.
inline QString UserErrorText(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const EHalvexError *>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}
