#include "images/negatives/output_profiles.h"

#include <lcms2.h>

namespace halvex::negatives {

namespace {

struct TSpaceFacts {
    cmsCIExyY White;
    cmsCIExyYTRIPLE Primaries;
    double Gamma; // 0: the sRGB curve
    const char *Description;
};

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
    if (Gamma > 0)
        return cmsBuildGamma(nullptr, Gamma);
    const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, srgb);
}

void describe(cmsHPROFILE Profile, const char *Text)
{
    cmsMLU *mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", Text);
    cmsWriteTag(Profile, cmsSigProfileDescriptionTag, mlu);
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

TOutputTransform::TOutputTransform(TOutputSpace Space, bool Grey, int Bits)
    : FGrey(Grey)
{
    const TSpaceFacts linear = spaceFacts(TOutputSpace::Linear);
    const TSpaceFacts facts = spaceFacts(Space);
    FInput = profileOf(linear, Grey, 1.0, "Linear sRGB");
    FOutput = profileOf(facts, Grey, facts.Gamma, Grey ? "Grey" : facts.Description);
    const cmsUInt32Number inFormat = Grey ? TYPE_GRAY_FLT : TYPE_RGB_FLT;
    const cmsUInt32Number outFormat = Bits == 8 ? (Grey ? TYPE_GRAY_8 : TYPE_RGB_8) : (Grey ? TYPE_GRAY_16 : TYPE_RGB_16);
    FTransform = cmsCreateTransform(FInput, inFormat, FOutput, outFormat, INTENT_RELATIVE_COLORIMETRIC, 0);
    if (!FTransform) {
        cmsCloseProfile(FInput);
        cmsCloseProfile(FOutput);
        throw EPositiveWrite(QStringLiteral("The output colour transform could not be made."));
    }
}

TOutputTransform::~TOutputTransform()
{
    cmsDeleteTransform(FTransform);
    cmsCloseProfile(FInput);
    cmsCloseProfile(FOutput);
}

void TOutputTransform::Apply(const float *In, void *Out, int Pixels) const
{
    cmsDoTransform(FTransform, In, Out, cmsUInt32Number(Pixels));
}

QByteArray TOutputTransform::IccProfile() const
{
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(FOutput, nullptr, &size) || size == 0)
        throw EPositiveWrite(QStringLiteral("The output colour profile could not be written."));
    QByteArray bytes(int(size), '\0');
    cmsSaveProfileToMem(FOutput, bytes.data(), &size);
    return bytes;
}

} // namespace halvex::negatives
