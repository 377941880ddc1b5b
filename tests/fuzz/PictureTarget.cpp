/*
 * Writes one input to a scratch file and loads it as a picture, a thrown Exception counting as a
 * refusal.
 */
#include "Targets.h"

#include "platform/report/Graphics.h"
#include "platform/vcl/Exception.h"

namespace fuzz
{

Outcome DecodePicture(const QByteArray& input)
{
    TPicture picture;
    try {
        picture.LoadFromFile(WriteScratch(QStringLiteral("imagen.bmp"), input));
    } catch (const Exception& e) {
        return {false, e.Message()};
    }
    return {true, {}};
}

} // namespace fuzz
