/*
 * Loads one input as a layout file into a fresh report and reports a thrown Exception as a
 * refusal.
 */
#include "Targets.h"

#include "platform/designer/QRepDesigner.h"
#include "platform/vcl/Exception.h"

namespace fuzz
{

Outcome LoadLayoutFile(const QByteArray& input)
{
    const QString path = WriteScratch(QStringLiteral("DISENO.QR2"), input);
    TDesignQuickReport report;
    // Declared after the report it points to, so it is destroyed first.
    qrd::TQRepDesigner designer;
    designer.RuntimeMessages = qrd::SpanishMessages();
    designer.SetQReport(&report);
    try {
        designer.LoadReport(path);
    } catch (const Exception& e) {
        return {false, e.Message()};
    }
    return {true, {}};
}

} // namespace fuzz
