/*
 * Sets the application's style, locale and Qt translations, and paints entry boxes with colours
 * taken from the application palette. The colours are looked up at each call, not cached.
 */
#include "host/ui/lookandfeel.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QStyleFactory>
#include <QTranslator>
#include <QWidget>

QColor EntryColour()
{
    return QApplication::palette().color(QPalette::Active, QPalette::ToolTipBase);
}

QColor ReadOnlyColour()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Button);
}

void SetControlColour(QWidget *box, ControlColour colour)
{
    if (!box)
        return;
    const QColor c = colour == ControlColour::Entry ? EntryColour() : ReadOnlyColour();
    QPalette p = box->palette();
    // QPalette keeps a separate Base for each group, so setting one alone would let the colour
    // change when the window loses activation or the box is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Base, c);
    box->setPalette(p);
    box->setProperty("gestaoControlColour", int(colour));
}

void ApplyDesktopLook(QApplication &app)
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *qtTexts = new QTranslator(&app);
    // The translator must outlive this function once installed, so the application owns it; one
    // that failed to load is deleted at once.
    if (qtTexts->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                      QStringLiteral("_"), dir))
        app.installTranslator(qtTexts);
    else
        delete qtTexts;
}
