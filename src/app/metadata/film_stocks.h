#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The 35 mm film stocks Halvex knows, offered while the user types a roll's
// film; any other name can be typed as well.
namespace halvex {

inline constexpr char kFilmTypeColourNegative[] = "Colour negative";
inline constexpr char kFilmTypeColourSlide[] = "Colour slide";
inline constexpr char kFilmTypeBlackAndWhite[] = "Black and white";
inline constexpr char kFilmTypeCine[] = "Cine";

struct TFilmStock {
    const char *Maker;
    const char *Name;    // without the maker: "Portra 400"
    int BoxSpeed;
    const char *Type;    // one of the kFilmType texts
    const char *Process; // "C-41", "E-6", "B&W", "ECN-2", or another process's name

    // "Kodak Portra 400": what the film_stock column holds.
    QString FullName() const;
};

const QList<TFilmStock> &FilmStocks();
// The full names, in list order.
QStringList FilmStockNames();
// The stock whose full name matches (letter case and extra blanks aside);
// nullptr when none does.
const TFilmStock *FindFilmStock(const QString &FullName);
// The film types offered, in order.
QStringList FilmTypes();
// The processes offered, in order.
QStringList FilmProcesses();

} // namespace halvex
