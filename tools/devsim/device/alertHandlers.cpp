#include "device/alertHandlers.h"

#include "device/deviceState.h"
#include "device/exchangeHandler.h"
#include "device/resultCodes.h"

namespace devsim {

namespace {

const QString kAlertListPath = QStringLiteral("LOG:\\ALRT.LST");

// (0xE0, 18): one empty block; the alert list goes, whether or not there was
// one.
class ClearAlertLogHandler : public ExchangeHandler
{
public:
    ParamList handle(const ParamList &request, quint16, LinkContext &link) override
    {
        if (!request.isEmpty())
            return refuse(request, kResultBadRequest);
        link.device().files.remove(kAlertListPath);
        return {Param::s32(0)};
    }

protected:
    int replySize() const override { return 1; }
};

} // namespace

void addAlertHandlers(HandlerTable &table)
{
    table.add(0xE0, 18, std::make_unique<ClearAlertLogHandler>());
}

} // namespace devsim
