/*
 * Builds the output side of a positive. The constructor makes LittleCMS profiles for linear sRGB
 * and for the chosen output space, and derives from them a 3x3 matrix and a 65536-entry encoding
 * table. Apply then uses only that matrix and table for each pixel, with no LittleCMS call.
 * IccProfile serialises the output profile for embedding in the written file. The object owns both
 * profiles and closes them in its destructor.
 */
#include "images/negatives/output_profiles.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>

namespace halvex::negatives {

namespace {

struct TSpaceFacts {
    cmsCIExyY White;
    cmsCIExyYTRIPLE Primaries;
    double Gamma; // 0: the sRGB curve
    const char *Description;
};

// Any value not named in the switch, Srgb included, falls through to sRGB with Gamma 0.
TSpaceFacts spaceFacts(TOutputSpace Space)
{
    const cmsCIExyY d65{0.3127, 0.3290, 1.0};
    const cmsCIExyY d50{0.3457, 0.3585, 1.0};
    const cmsCIExyYTRIPLE srgb{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    switch (Space) {
    case TOutputSpace::AdobeRgb:
        return {d65, {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}}, 563.0 / 256.0,
                "Compatible with Adobe RGB (1998)"};
    case TOutputSpace::ProPhoto:
        return {d50, {{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}}, 1.8, "ProPhoto RGB"};
    case TOutputSpace::Linear:
        return {d65, srgb, 1.0, "Linear sRGB"};
    case TOutputSpace::Srgb:
        break;
    }
    return {d65, srgb, 0.0, "sRGB IEC61966-2.1"};
}

cmsToneCurve *curveOf(double Gamma)
{
    // A positive Gamma gives a plain power curve; 0 asks for the parametric sRGB curve below.
    if (Gamma > 0)
        return cmsBuildGamma(nullptr, Gamma);
    const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    // Parametric type 4 of LittleCMS: a power segment above the breakpoint and a straight line
    // below it.
    return cmsBuildParametricToneCurve(nullptr, 4, srgb);
}

void describe(cmsHPROFILE Profile, const char *Text)
{
    cmsMLU *mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", Text);
    cmsWriteTag(Profile, cmsSigProfileDescriptionTag, mlu);
    // The same MLU is reused for the second tag once the first has been written.
    cmsMLUsetASCII(mlu, "en", "US", "No copyright, use freely");
    cmsWriteTag(Profile, cmsSigCopyrightTag, mlu);
    cmsMLUfree(mlu);
}

cmsHPROFILE profileOf(const TSpaceFacts &Facts, bool Grey, double Gamma, const char *Description)
{
    cmsToneCurve *curve = curveOf(Gamma);
    cmsHPROFILE profile = nullptr;
    if (Grey) {
        profile = cmsCreateGrayProfile(&Facts.White, curve);
    } else {
        // One curve serves all three channels; this is why the constructor reads only the red TRC.
        cmsToneCurve *curves[3] = {curve, curve, curve};
        profile = cmsCreateRGBProfile(&Facts.White, &Facts.Primaries, curves);
    }
    cmsFreeToneCurve(curve);
    if (!profile)
        throw EPositiveWrite(QStringLiteral("The output colour profile could not be made."));
    describe(profile, Description);
    return profile;
}

} // namespace

namespace {

constexpr int kCurveSteps = 1 << 16;

} // namespace

TOutputTransform::TOutputTransform(TOutputSpace Space, bool Grey, int Bits)
    : FGrey(Grey), FBits(Bits)
{
    const TSpaceFacts linear = spaceFacts(TOutputSpace::Linear);
    const TSpaceFacts facts = spaceFacts(Space);
    // The input profile is linear sRGB, grey or RGB to match the output, so the transform starts
    // from the renderer's linear values.
    FInput = profileOf(linear, Grey, 1.0, "Linear sRGB");
    FOutput = profileOf(facts, Grey, facts.Gamma, Grey ? "Grey" : facts.Description);
    if (!Grey) {
        // The matrix: the unit colours through a transform into the output's
        // primaries at gamma 1.
        cmsHPROFILE linearOut = profileOf(facts, false, 1.0, facts.Description);
        // Without optimisation, LittleCMS evaluates the full path for the three probe colours.
        cmsHTRANSFORM t = cmsCreateTransform(FInput, TYPE_RGB_DBL, linearOut, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                             cmsFLAGS_NOOPTIMIZE);
        cmsCloseProfile(linearOut);
        // A constructor that throws gets no destructor call, so the profiles made so far are
        // closed here by hand.
        if (!t) {
            cmsCloseProfile(FInput);
            cmsCloseProfile(FOutput);
            throw EPositiveWrite(QStringLiteral("The output colour transform could not be made."));
        }
        // Each unit colour gives one column: red (1,0,0) lands in column 0, so output channel r is
        // row r of FMatrix times the pixel's linear RGB; for Linear the result is close to
        // identity.
        for (int c = 0; c < 3; ++c) {
            double unit[3] = {0, 0, 0}, out[3];
            unit[c] = 1;
            cmsDoTransform(t, unit, out, 1);
            for (int r = 0; r < 3; ++r)
                FMatrix[size_t(r * 3 + c)] = out[r];
        }
        cmsDeleteTransform(t);
    }
    // A grey profile keeps its curve in the grey TRC; the RGB profiles above share one curve, so
    // red stands for all three.
    const cmsTagSignature tag = Grey ? cmsSigGrayTRCTag : cmsSigRedTRCTag;
    const auto *curve = static_cast<const cmsToneCurve *>(cmsReadTag(FOutput, tag));
    cmsToneCurve *reverse = curve ? cmsReverseToneCurve(curve) : nullptr;
    if (!reverse) {
        cmsCloseProfile(FInput);
        cmsCloseProfile(FOutput);
        throw EPositiveWrite(QStringLiteral("The output colour transform could not be made."));
    }
    // The profile's TRC maps encoded to linear; its reverse encodes.
    FCurve.resize(kCurveSteps);
    const double top = Bits == 8 ? 255.0 : 65535.0;
    // Entry i is the encoding of linear i/65535: with ProPhoto's gamma 1.8, entry 32768 (about
    // 0.5) encodes to about 0.68, which is about 44590 at 16 bits.
    for (int i = 0; i < kCurveSteps; ++i) {
        const double encoded = cmsEvalToneCurveFloat(reverse, float(i) / float(kCurveSteps - 1));
        // The encoded value is clamped before scaling, so a reversed curve that strays outside
        // 0..1 cannot wrap the stored value.
        FCurve[size_t(i)] = uint16_t(std::lround(std::clamp(encoded, 0.0, 1.0) * top));
    }
    cmsFreeToneCurve(reverse);
}

TOutputTransform::~TOutputTransform()
{
    cmsCloseProfile(FInput);
    cmsCloseProfile(FOutput);
}

void TOutputTransform::Apply(const float *In, void *Out, int Pixels) const
{
    auto encode = [this](double V) {
        // Values outside 0..1, such as negative channels after the matrix, are clipped; the +0.5
        // rounds to the nearest entry, so 0.5 picks entry 32768.
        const int i = int(std::clamp(V, 0.0, 1.0) * (kCurveSteps - 1) + 0.5);
        return FCurve[size_t(i)];
    };
    auto *out8 = static_cast<uint8_t *>(Out);
    auto *out16 = static_cast<uint16_t *>(Out);
    const int channels = FGrey ? 1 : 3;
    for (int x = 0; x < Pixels; ++x) {
        const float *p = In + size_t(x) * channels;
        for (int c = 0; c < channels; ++c) {
            // Grey pixels skip the matrix; colour channel c is row c of FMatrix applied to the
            // pixel's three inputs.
            const double v = FGrey ? p[0]
                                   : FMatrix[size_t(c * 3)] * p[0] + FMatrix[size_t(c * 3 + 1)] * p[1] +
                                         FMatrix[size_t(c * 3 + 2)] * p[2];
            const uint16_t e = encode(v);
            // At 8 bits every table entry is at most 255, so the narrowing keeps the value.
            if (FBits == 8)
                out8[size_t(x) * channels + c] = uint8_t(e);
            else
                out16[size_t(x) * channels + c] = e;
        }
    }
}

QByteArray TOutputTransform::IccProfile() const
{
    cmsUInt32Number size = 0;
    // The first call, with no buffer, only asks for the size; the second fills an array of that
    // size.
    if (!cmsSaveProfileToMem(FOutput, nullptr, &size) || size == 0)
        throw EPositiveWrite(QStringLiteral("The output colour profile could not be written."));
    QByteArray bytes(int(size), '\0');
    cmsSaveProfileToMem(FOutput, bytes.data(), &size);
    return bytes;
}

} // namespace halvex::negatives
