#pragma once

#include <QWidget>

class QToolButton;
class QVBoxLayout;

// A titled section whose content folds away under its header.
class TExpander : public QWidget {
    Q_OBJECT
public:
    TExpander(const QString &caption, QWidget *parent = nullptr);

    QString Caption() const;
    void SetCaption(const QString &caption);
    bool IsExpanded() const { return FExpanded; }
    void SetExpanded(bool expanded);
    // Put the section's widgets in here.
    QVBoxLayout *ContentLayout() const { return FContentLayout; }
    QWidget *Content() const { return FContent; }

signals:
    void ExpandedChanged(bool expanded);

private:
    QToolButton *FHeader;
    QWidget *FContent;
    QVBoxLayout *FContentLayout;
    bool FExpanded = true;
};
