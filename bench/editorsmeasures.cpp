// The editors and pickers: building the pay-type dialog, whose payer field reads
// every current organisation with its region, and opening the stream picker.

#include "measure.h"

#include "editors/paytypesdialog.h"
#include "pickers/streamselectoredit.h"

#include <QTimer>

#include <memory>

namespace {

// The statements of the two reads, as the repositories send them.
const QString currentOrganizations =
    QStringLiteral("select o.*, r.* from orgs o join regions r on r.id = o.region where not o.archive");
const QString streamsWithPrograms =
    QStringLiteral("select s.*, c.* from streams s join learning_progs c on c.id = s.prog");

const Bench::Registrar payTypesDialog({QStringLiteral("pay-type dialog: built"), [] { return true; },
    [](int) { PayTypesDialog dialog; },
    [](int) { return currentOrganizations; }, true, {250, 0, 0}});

// The field is built once; each run opens its picker, which reloads every
// stream and preselects the nearest, and closes it as soon as it shows.
std::unique_ptr<StreamSelectorEdit> streamField;

const Bench::Registrar streamPicker({QStringLiteral("stream picker: opened"),
    [] {
        streamField = std::make_unique<StreamSelectorEdit>();
        return streamField->selector->model->rowCount() > 0;
    },
    [](int) {
        QTimer::singleShot(0, streamField->selector, &QDialog::reject);
        streamField->selector->exec();
    },
    [](int) { return streamsWithPrograms; }, true, {250, 0, 0}, [] { streamField.reset(); }});

} // namespace
