/*
 * Tells bold, italic, monospace and math fonts by joining the flags of the font's descriptor with
 * patterns matched against its name, each trait decided independently of the others.
 */
#include "conversion/font_traits.h"

#include <QRegularExpression>

namespace velmo::server::conversion {

FontTraits fontTraitsOf(const QString &fontName, const FontTraits &descriptor)
{
    // Comes off before any matching, since many patterns are anchored at the start:
    // "ABCDEF+CMBX10" must become "CMBX10" for ^cmbx to hit.
    static const QRegularExpression subsetPrefix(QStringLiteral("^[A-Z]{6}\\+"));
    QString name = fontName;
    name.remove(subsetPrefix);
    // TeX's own faces by their short names (cmbx10, ptmb8t, lmroman10-bold), then the common words.
    static const QRegularExpression bold(QStringLiteral(
        "(bold|black|heavy|semibold|demi|^cmbx|^cmb\\d|^cmssbx|^lmbx|^ec?bx|^[a-z]{3}b[ci]?8[a-z]|[-,]bd\\b|bx\\d)"),
        QRegularExpression::CaseInsensitiveOption);
    // A name may match several patterns: ptmbi8t is bold and italic, cmitt10 italic and monospace.
    static const QRegularExpression italic(QStringLiteral(
        "(italic|oblique|^cmti|^cmsl|^cmbxti|^cmitt|^lmti|^ec?ti|^[a-z]{3}[rmb]?[io]8[a-z]|[-,]it\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression monospace(QStringLiteral(
        "(mono|courier|typewriter|consol|inconsolata|menlo|^cmtt|^cmitt|^cmsltt|^sftt|^ectt|^txtt|^lmtt|^pcr[rb]|"
        "^zi4|^beramono|^fira ?code|^source ?code)"),
        QRegularExpression::CaseInsensitiveOption);
    // "math" counts anywhere in the name, but "symbol" only as the whole of it, so "SymbolMT" does
    // not match.
    static const QRegularExpression math(QStringLiteral(
        "(^cmmi|^cmsy|^cmex|^cmbsy|^msam|^msbm|^eufm|^eusm|^rsfs|^esint|^stmary|^wasy|^lmmath|^txsy|^txex|^pxsy|"
        "^pxex|^mt(mi|sy|ex)|math|^symbol$|^stix)"),
        QRegularExpression::CaseInsensitiveOption);
    FontTraits traits;
    // A name can only add a trait, never clear one the descriptor sets; an empty or unknown name
    // leaves these four as the descriptor has them.
    traits.bold = descriptor.bold || bold.match(name).hasMatch();
    traits.italic = descriptor.italic || italic.match(name).hasMatch();
    traits.monospace = descriptor.monospace || monospace.match(name).hasMatch();
    traits.math = descriptor.math || math.match(name).hasMatch();
    return traits;
}

} // namespace velmo::server::conversion
