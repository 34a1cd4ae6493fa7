#pragma once

// Small helpers shared by the window tests of this folder.

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "ui/shell/settings_form.h"

// Writes "settings.txt" into folder (created when missing).
inline void WriteSettingsFile(const QString &folder, const QStringList &lines)
{
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/settings.txt"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
}

// The key=value lines of "settings.txt" in folder, keys in lower case
// (first line wins, as in the store).
inline QMap<QString, QString> ReadSettingsFile(const QString &folder)
{
    QMap<QString, QString> values;
    QFile file(folder + QStringLiteral("/settings.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return values;
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).toLower();
        if (!values.contains(key))
            values.insert(key, line.mid(eq + 1));
    }
    return values;
}

// Calls interact with the first message box that becomes modal (polling, so
// that it works for boxes opened by the code under test), at most once.
inline void WhenMessageBoxShows(const std::function<void(QMessageBox *)> &interact)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, interact] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            interact(box);
        }
    });
    timer->start();
}

// The button of box with the given text, or nullptr.
inline QAbstractButton *ButtonWithText(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Calls interact with the Preferences window once it is modal, then closes it.
inline void WhenPreferencesShow(const std::function<void(TSettingsForm *)> &interact)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, interact] {
        if (auto *form = qobject_cast<TSettingsForm *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            interact(form);
            form->bbClose->click();
        }
    });
    timer->start();
}

// The main window's component of that name (its objectName); a test that
// names one the window does not have stops here with the name.
template <class T>
T *Named(const QObject *Root, const char *Name)
{
    T *child = Root->findChild<T *>(QLatin1String(Name));
    if (!child)
        qFatal("No component named %s", Name);
    return child;
}
template <class T, class Owner>
T *Named(const Owner &Root, const char *Name)
{
    return Named<T>(static_cast<const QObject *>(&*Root), Name);
}
