/*
 * Runs the layout designer: loading and saving files, the data sets, the selection, placing and
 * moving objects, the edit commands and the buttons bound to them. The selection is the shared
 * state most of it works on; its first element is the anchor for alignment and the source of the
 * font shown. Edits change the objects, bring them within the file limits, set the modified flag
 * and redraw. Selection changes go through selectionChanged, which also refreshes the bound
 * controls. Geometry is computed in surface pixels from the bands stacked in design order, then
 * turned back into positions relative to the parent.
 */
#include "platform/designer/QRepDesigner.h"

#include "platform/designer/DesignSurface.h"
#include "platform/vcl/Dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSaveFile>

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace qrd
{

// Empties the selection and tells the handlers, while the two variants below refresh the screen
// and the bound controls without calling OnSelectionChanged or OnShowInfo.
void TSelectionHandles::Detach()
{
    designer_.selection_.clear();
    designer_.selectionChanged(true);
}

void TSelectionHandles::DetachWithoutEvents()
{
    designer_.selection_.clear();
    designer_.selectionChanged(false);
}

void TSelectionHandles::AttachWithoutEvents(QObject* element)
{
    designer_.selection_ = {element};
    designer_.selectionChanged(false);
}

TQRepDesigner::TQRepDesigner(QObject* owner) : QObject(owner)
{
    // Paste follows the clipboard, whoever filled it.
    if (QClipboard* clipboard = QApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &TQRepDesigner::updateBoundControls);
}

TQRepDesigner::~TQRepDesigner()
{
    // The report's elements point at the queries: take them off the report first.
    if (report_) {
        // Members are destroyed after this body, so the report lets go of the queries while
        // dataSets_ still keeps them alive. The report itself is not deleted here.
        report_->SetDataSet(nullptr);
        report_->ClearDataSets();
    }
}

// Drops the selection because its objects belong to the former report. The handlers are not
// called, and the data sets and the modified flag stay as they were.
void TQRepDesigner::SetQReport(TDesignQuickReport* report)
{
    report_ = report;
    selection_.clear();
    selectionChanged(false);
}

// The surface is made at the first call; while it exists, later calls return the same one and
// ignore their parent argument.
QWidget* TQRepDesigner::Surface(QWidget* parent)
{
    if (!surface_) surface_ = new TDesignSurface(*this, parent);
    return surface_;
}

// ---------------------------------------------------------------------------------------------
// Files

QString TQRepDesigner::BackupFileName(const QString& fileName)
{
    // The last suffix gets a tilde in front: "sales.v2.QR2" gives "sales.v2.~QR2" in the same
    // folder, and a name without a suffix, "sales", gives "sales.~QR2".
    const QFileInfo info(fileName);
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("QR2") : info.suffix();
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".~") + suffix);
}

// Reads and checks everything in a separate content first; the open report is touched only once
// nothing more can be wrong with the file. Raises Exception with a text for the user when there is
// no report, no readable file or no valid layout.
void TQRepDesigner::LoadReport(const QString& fileName)
{
    if (!report_) throw Exception(RuntimeMessages.Text(QStringLiteral("Error in reportfile")));
    QFile file(fileName);
    // The isFile test turns away folders as well as missing names.
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        throw Exception(RuntimeMessages.Text(QStringLiteral("Reportfile not found"), fileName));
    const QByteArray bytes = file.readAll();
    TLayoutContent content;
    // Placing the elements belongs inside the try, since it raises ELayoutFormat for an element
    // outside the bands. Other exceptions pass through as they are.
    try {
        content = ReadLayout(bytes);
        PlaceElementsInBands(*content.Report);
    } catch (const ELayoutFormat& e) {
        throw Exception(RuntimeMessages.Text(QStringLiteral("Error in reportfile")) + u'\r' + e.Message() +
                        u'.');
    }
    // Cleared before the move, which takes away the bands and elements the selection points at.
    selection_.clear();
    MoveLayout(*content.Report, *report_);
    // This assignment frees the old queries, so it has to follow MoveLayout: until then the
    // report's former elements may still point at them.
    dataSets_ = std::move(content.DataSets);
    modified_ = false;
    state_ = TDesignState::Select;
    selectionChanged(true);
}

namespace
{

// Why a file could not be written in its folder, as the user can mend it.
QString writeFailureReason(const QString& fileName, qint64 bytes, const QString& otherwise)
{
    // The causes are tried in an order where an earlier one would explain the later ones: in a
    // missing folder the permission tests would fail too and give a misleading reason.
    const QFileInfo info(fileName);
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    const QByteArray path = QFile::encodeName(info.absolutePath());
    if (!info.dir().exists()) return QStringLiteral("La carpeta %1 no existe").arg(folder);
    struct statvfs disk {
    };
    // When statvfs fails, the structure holds nothing usable, so both tests that read it depend on
    // this flag.
    const bool measured = statvfs(path.constData(), &disk) == 0;
    if (measured && (disk.f_flag & ST_RDONLY))
        return QStringLiteral("La carpeta %1 está en un disco de solo lectura").arg(folder);
    // The folder must be writable even if the file exists, because QSaveFile writes a new file
    // beside the old one and renames it.
    if (access(path.constData(), W_OK) != 0)
        return QStringLiteral("No tiene permiso para escribir en la carpeta %1").arg(folder);
    if (info.exists() && access(QFile::encodeName(info.absoluteFilePath()).constData(), W_OK) != 0)
        return QStringLiteral("No tiene permiso para cambiar el archivo %1")
            .arg(QDir::toNativeSeparators(info.absoluteFilePath()));
    // Counts the blocks open to ordinary users and asks for 4096 bytes beyond the layout. With 10
    // free blocks of 4096 bytes, 40960 in all, a layout of 38000 bytes needs 42096 and the disk is
    // reported as full.
    if (measured && qint64(disk.f_bavail) * qint64(disk.f_frsize) < bytes + 4096)
        return QStringLiteral("El disco de la carpeta %1 está lleno").arg(folder);
    return otherwise;
}

} // namespace

// Replaces the file only when the new one is complete, and raises Exception on failure, with the
// old layout still in place. Without a report it does nothing.
void TQRepDesigner::SaveReport(const QString& fileName)
{
    if (!report_) return;
    // The bytes are made before any file is opened, so an exception from WriteLayout leaves the
    // disk as it was.
    const QByteArray bytes = WriteLayout(*report_, DataSets());
    // Always throws, so the code after a call to it does not run. The first argument names the
    // file that could not be written, which may be the backup, while the headline names the
    // layout.
    const auto fail = [&](const QString& written, const QFileDevice& device) {
        throw Exception(RuntimeMessages.Text(QStringLiteral("Write Error"), fileName) + u'\r' +
                        writeFailureReason(written, bytes.size(), device.errorString()) + u'.');
    };
    QSaveFile file(fileName);
    // Flushing here brings out a write error such as a full disk before the backup is touched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        fail(fileName, file);
    }
    // The old backup gives way only to a whole new one, before the layout itself is replaced.
    if (SaveBackupFiles && QFileInfo(fileName).isFile()) {
        QFile current(fileName);
        QSaveFile backup(BackupFileName(fileName));
        // The steps run left to right and stop at the first failure; commit comes last, so a short
        // copy cannot replace the old backup.
        const bool copied = current.open(QIODevice::ReadOnly) && backup.open(QIODevice::WriteOnly) &&
                            backup.write(current.readAll()) == current.size() && backup.commit();
        if (!copied) {
            backup.cancelWriting();
            file.cancelWriting();
            fail(backup.fileName(), backup);
        }
    }
    if (!file.commit()) fail(fileName, file);
    // Reached only after a successful commit, so a failed save leaves the layout marked as
    // modified.
    SetModified(false);
}

// ---------------------------------------------------------------------------------------------
// Data sets

std::vector<TLayoutQuery*> TQRepDesigner::DataSets() const
{
    // The pointers are borrowed: the designer keeps the queries, and a pointer is good until its
    // query is removed or another layout is loaded.
    std::vector<TLayoutQuery*> list;
    for (const auto& query : dataSets_)
        list.push_back(query.get());
    return list;
}

TLayoutQuery* TQRepDesigner::AddDataSet(std::unique_ptr<TLayoutQuery> query)
{
    // Taken before the move, which leaves the unique pointer empty.
    TLayoutQuery* added = query.get();
    dataSets_.push_back(std::move(query));
    if (report_) report_->AddDataSet(added);
    return added;
}

// Undoes every tie the report has to the query before freeing it: the report's own data set, the
// elements on the page and in the bands, the subdetail bands and the report's list. The caller's
// pointer is dead afterwards.
void TQRepDesigner::RemoveDataSet(TLayoutQuery* query)
{
    if (!report_) return;
    if (report_->DataSet() == query) report_->SetDataSet(nullptr);
    auto unbind = [query](TQRBasePanel* panel) {
        for (TQRPrintable* control : panel->ControlList())
            if (ElementDataSet(control) == query) SetElementDataSet(control, nullptr);
    };
    unbind(report_);
    for (TQRCustomBand* band : report_->BandList()) {
        unbind(band);
        if (auto* sub = qobject_cast<TQRSubDetail*>(band); sub && sub->DataSet() == query)
            sub->SetDataSet(nullptr);
    }
    // A copy, since the report's list is emptied and filled again in the same order without the
    // query.
    const QList<db::TDataSet*> kept = report_->DataSets();
    report_->ClearDataSets();
    for (db::TDataSet* dataSet : kept)
        if (dataSet != query) report_->AddDataSet(dataSet);
    // Frees the query, so it must stay the last step.
    std::erase_if(dataSets_, [query](const auto& owned) { return owned.get() == query; });
}

void TQRepDesigner::ClearDataSets()
{
    while (!dataSets_.empty())
        RemoveDataSet(dataSets_.back().get());
}

// ---------------------------------------------------------------------------------------------
// State and selection

void TQRepDesigner::SetQRDesignState(unsigned state)
{
    // Numbers outside 2 to 15 fall back to Select, so 0, 1 and 16 all mean selecting.
    state_ = state >= 2 && state <= 15 ? TDesignState(state) : TDesignState::Select;
    // Checking a button from code does not raise clicked, the signal BindSelectButton listens to,
    // so this does not call back into this method.
    if (state_ == TDesignState::Select && selectButton_) selectButton_->setChecked(true);
    emit StateChanged(unsigned(state_));
}

void TQRepDesigner::SetModified(bool modified)
{
    modified_ = modified;
}

// Null clears the selection. With toggle, an object already selected is taken out and a new one
// goes to the end, so the first one picked stays the anchor for align.
void TQRepDesigner::Select(QObject* object, bool toggle)
{
    if (!object) {
        ClearSelection();
        return;
    }
    if (!toggle)
        selection_ = {object};
    else if (selection_.contains(object))
        selection_.removeAll(object);
    else
        selection_.append(object);
    selectionChanged(true);
}

// Takes the list and its order as given; the caller must pass no null and no object twice.
void TQRepDesigner::SetSelection(const QList<QObject*>& objects)
{
    selection_ = objects;
    selectionChanged(true);
}

void TQRepDesigner::ClearSelection()
{
    selection_.clear();
    selectionChanged(true);
}

void TQRepDesigner::RedrawSelection()
{
    // Resized as well as repainted, because the edit that led here may have changed the height of
    // the bands and so the size of the surface.
    if (surface_) {
        surface_->resize(SurfaceSize());
        surface_->update();
    }
    emit Changed();
}

// Runs while the object is being destroyed, when its derived parts are already gone, so it may
// compare the address and do nothing more with it.
void TQRepDesigner::forget(QObject* gone)
{
    selection_.removeAll(gone);
}

void TQRepDesigner::selectionChanged(bool raise)
{
    // UniqueConnection keeps an object selected many times from being connected many times. The
    // connection outlives the selection; forget then finds nothing to remove.
    for (QObject* object : std::as_const(selection_))
        connect(object, &QObject::destroyed, this, &TQRepDesigner::forget, Qt::UniqueConnection);
    updateBoundControls();
    RedrawSelection();
    // Below this point the handlers are told; the bound controls and the surface have been
    // refreshed either way.
    if (!raise) return;
    if (OnSelectionChanged) OnSelectionChanged(this, SelectionCount());
    ShowInfo(GetSelectedElement());
}

QList<TQRPrintable*> TQRepDesigner::selectedElements() const
{
    // Selected bands are left out and the order of selection is kept, which align relies on. The
    // list is separate from selection_, so callers may delete elements while going through it.
    QList<TQRPrintable*> elements;
    for (QObject* object : selection_)
        if (auto* element = qobject_cast<TQRPrintable*>(object)) elements << element;
    return elements;
}

bool TQRepDesigner::EditProperties(QObject* object)
{
    // Null stands for the report itself, which is handed to the handler but not passed to
    // KeepWithinFileLimits. The handler says through its last argument whether it changed
    // something; otherwise nothing is marked or redrawn.
    if (!OnEditProperties || !report_) return false;
    bool changed = false;
    OnEditProperties(this, object ? object : report_.data(), changed);
    if (changed) {
        if (object) KeepWithinFileLimits(object);
        modified_ = true;
        selectionChanged(true);
    }
    return changed;
}

void TQRepDesigner::ShowInfo(QObject* element)
{
    bool handled = true;
    if (OnShowInfo) OnShowInfo(element, handled);
}

// ---------------------------------------------------------------------------------------------
// Geometry

namespace
{

// Gives the place of a band type down the designed page. Overlay bands and child bands without a
// parent share the last rank.
int bandRank(TQRBandType type)
{
    switch (type) {
    case rbTitle:
        return 0;
    case rbPageHeader:
        return 1;
    case rbColumnHeader:
        return 2;
    case rbGroupHeader:
        return 3;
    case rbDetail:
        return 4;
    case rbSubDetail:
        return 5;
    case rbGroupFooter:
        return 6;
    case rbSummary:
        return 7;
    case rbPageFooter:
        return 8;
    default:
        return 9;
    }
}

} // namespace

// Sorts the bands that hang under no other by rank, then follows each one's chain of child bands.
// With a detail band, a title and a child of the detail in the report's list, the result is title,
// detail, child.
std::vector<TQRCustomBand*> DesignOrder(const TCustomQuickRep& report)
{
    std::vector<TQRCustomBand*> order;
    std::vector<TQRCustomBand*> roots;
    for (TQRCustomBand* band : report.BandList()) {
        auto* child = qobject_cast<TQRChildBand*>(band);
        // A child band without a parent counts as a root, or it would not show at all.
        if (!child || !child->ParentBand()) roots.push_back(band);
    }
    // The stable sort keeps bands of the same type in the order of the report's list.
    std::stable_sort(roots.begin(), roots.end(),
                     [](auto* a, auto* b) { return bandRank(a->BandType()) < bandRank(b->BandType()); });
    // A child band shows right under its parent, and its own child under it.
    for (TQRCustomBand* band : roots)
        for (TQRCustomBand* link = band; link; link = link->ChildBand()) {
            // Stops at a band already listed, so none appears twice and a chain leading back into
            // itself ends.
            if (std::find(order.begin(), order.end(), link) != order.end()) break;
            order.push_back(link);
        }
    return order;
}

// Moves elements lying on the page into the band under their top left corner, in the report's
// units. With margins of 100, a title of length 200 and a detail of 100 under it, the detail
// covers 300 up to but not including 400; an element at left 150, top 350 goes there as left 50,
// top 50.
void PlaceElementsInBands(TCustomQuickRep& report)
{
    const std::vector<TQRCustomBand*> bands = DesignOrder(report);
    // A layout of no band at all (the sample page) prints its page as it is.
    if (bands.empty()) return;
    const TQRPage& page = report.Page();
    const auto elements = report.ControlList(); // a copy: each element leaves the page
    for (TQRPrintable* element : elements) {
        const TQRPrintableSize at = element->Size();
        // The element's left edge must lie between the side margins; how far it reaches to the
        // right does not matter.
        const bool across = at.Left >= page.LeftMargin() && at.Left < page.Width() - page.RightMargin();
        double top = page.TopMargin();
        TQRCustomBand* under = nullptr;
        for (TQRCustomBand* band : bands) {
            if (across && at.Top >= top && at.Top < top + band->Length()) {
                under = band;
                break;
            }
            top += band->Length();
        }
        // Elements before this one have already been moved, so the report passed in should be one
        // that can be thrown away, as it is in LoadReport.
        if (!under)
            throw ELayoutFormat(
                QStringLiteral("El elemento %1 está fuera de todas las bandas").arg(element->objectName()));
        // The position counts from the parent, so a new parent calls for new numbers; the size
        // stays.
        element->SetParent(under);
        element->SetSize(at.Left - page.LeftMargin(), at.Top - top, at.Width, at.Height);
    }
}

std::vector<TQRCustomBand*> TQRepDesigner::DesignBands() const
{
    if (!report_) return {};
    return DesignOrder(*report_);
}

QRect TQRepDesigner::BandRect(const TQRCustomBand* band) const
{
    // Adds up the heights of the bands above, starting at the top margin. A band that is not in
    // the design order, or a missing report, gives an empty rectangle.
    if (!report_) return QRect();
    int top = report_->ToPixels(report_->Page().TopMargin());
    const int left = report_->ToPixels(report_->Page().LeftMargin());
    for (TQRCustomBand* b : DesignBands()) {
        if (b == band) return QRect(left, top, b->Width(), b->Height());
        top += b->Height();
    }
    return QRect();
}

QRect TQRepDesigner::ElementRect(const TQRPrintable* element) const
{
    // An element directly on the page keeps the origin 0, 0, so its position is already in surface
    // coordinates.
    QPoint origin;
    if (TQRCustomBand* band = element->ParentBand()) origin = BandRect(band).topLeft();
    return QRect(origin.x() + element->Left(), origin.y() + element->Top(), element->Width(),
                 element->Height());
}

QSize TQRepDesigner::SurfaceSize() const
{
    if (!report_) return QSize();
    int bottom = report_->ToPixels(report_->Page().TopMargin());
    for (TQRCustomBand* band : DesignBands())
        bottom += band->Height();
    bottom += report_->ToPixels(report_->Page().BottomMargin());
    // Bands taller than the page stretch the surface: with margins of 40 pixels and bands of 1200,
    // a page 1100 high gets a surface of 1280.
    return QSize(report_->ToPixels(report_->Page().Width()),
                 std::max(bottom, report_->ToPixels(report_->Page().Length())));
}

TQRCustomBand* TQRepDesigner::BandAt(const QPoint& point) const
{
    for (TQRCustomBand* band : DesignBands())
        if (BandRect(band).contains(point)) return band;
    return nullptr;
}

QObject* TQRepDesigner::ObjectAt(const QPoint& point) const
{
    if (!report_) return nullptr;
    const auto& page = report_->ControlList();
    // Goes backwards because the last control lies on top, matching BringToFront. Elements on the
    // page are tried before those in the bands.
    for (auto it = page.rbegin(); it != page.rend(); ++it)
        if (ElementRect(*it).contains(point)) return *it;
    TQRCustomBand* band = BandAt(point);
    if (!band) return nullptr;
    // Only the band under the point is searched, so an element reaching over its band's edge is
    // hit on the part inside the band.
    const auto& controls = band->ControlList();
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
        if (ElementRect(*it).contains(point)) return *it;
    return band;
}

// ---------------------------------------------------------------------------------------------
// Placing, moving, sizing

int TQRepDesigner::snap(int value, int grid) const
{
    // Rounds to the nearest multiple, halves away from zero: on a grid of 8, 11 becomes 8, 12
    // becomes 16 and -12 becomes -16. A grid of 1 or less leaves the value alone.
    if (!report_ || !report_->SnapToGrid() || grid <= 1) return value;
    return int(std::lround(double(value) / grid)) * grid;
}

// Makes the object the current state stands for, names it, selects it and, if asked, opens its
// properties. Returns null when there is nothing to place or an element would land outside the
// bands.
QObject* TQRepDesigner::PlaceAt(const QPoint& point)
{
    if (!report_ || state_ == TDesignState::Select) return nullptr;
    const TDesignState state = state_;
    QObject* placed = nullptr;
    if (IsBandState(state)) {
        // Looked up before the new band is made, since that one may push the others down and the
        // point would then hit a different band.
        TQRCustomBand* below = BandAt(point);
        TQRCustomBand* band = CreateBand(state, report_);
        band->setObjectName(UniqueName(*report_, NamePrefix(state)));
        if (auto* child = qobject_cast<TQRChildBand*>(band)) {
            TQRCustomBand* parent = below;
            // A child band dropped outside all bands goes under the lowest one other than itself;
            // if there is none, it stays without a parent.
            if (!parent) {
                const std::vector<TQRCustomBand*> bands = DesignBands();
                for (auto it = bands.rbegin(); it != bands.rend() && !parent; ++it)
                    if (*it != band) parent = *it;
            }
            if (parent && parent != band) child->SetParentBand(parent);
        }
        placed = band;
    } else {
        TQRCustomBand* band = BandAt(point);
        // The page outside the bands prints on every page, over the data rows: nothing goes there.
        if (!band) {
            TellOutsideBands();
            return nullptr;
        }
        TQRPrintable* element = CreateElement(state, band);
        element->setObjectName(UniqueName(*report_, NamePrefix(state)));
        const QPoint origin = BandRect(band).topLeft();
        // Kinds not named below keep the size their constructor gave them.
        int width = element->Width(), height = element->Height();
        if (state == TDesignState::Shape || state == TDesignState::Image || state == TDesignState::DBImage) {
            width = 65;
            height = 65;
        } else if (state == TDesignState::RichText || state == TDesignState::DBRichText ||
                   state == TDesignState::Memo) {
            width = 100;
            height = 50;
        }
        // The point is in surface pixels and becomes relative to the band; snapping then applies
        // to the position and the size.
        SetElementBounds(element, QRect(point - origin, QSize(width, height)), true);
        if (auto* label = qobject_cast<TQRLabel*>(element)) label->SetCaption(element->objectName());
        // A data-bound element without a data set starts with the report's own, if there is one.
        if (ElementDataSet(element) == nullptr && report_->DataSet() &&
            (state == TDesignState::DBText || state == TDesignState::DBImage ||
             state == TDesignState::DBRichText))
            SetElementDataSet(element, report_->DataSet());
        placed = element;
    }
    modified_ = true;
    // Holding Shift keeps the state, so several objects of a kind can be placed in a row. The
    // local copy of the state is used above because this call changes the field.
    if (!ShiftPressed) SetQRDesignState(unsigned(TDesignState::Select));
    Select(placed);
    if (AutoEditAfterInsert) EditProperties(placed);
    return placed;
}

void TQRepDesigner::TellOutsideBands()
{
    if (OnStatusText)
        OnStatusText(
            QStringLiteral("Los elementos van dentro de una banda: elija un lugar dentro de una banda."));
}

void TQRepDesigner::SetElementBounds(TQRPrintable* element, QRect bounds, bool snapIt)
{
    // Snapping comes before the minimum size because it can round a small size to nothing: on a
    // grid of 8, a width of 3 becomes 0 and is then raised to MinElementWidth.
    if (snapIt)
        bounds = QRect(snap(bounds.left(), GridSizeX), snap(bounds.top(), GridSizeY),
                       snap(bounds.width(), GridSizeX), snap(bounds.height(), GridSizeY));
    element->SetBounds(bounds.left(), bounds.top(), std::max(bounds.width(), MinElementWidth),
                       std::max(bounds.height(), MinElementHeight));
    // Comes last, so the limits hold for the bounds actually set.
    KeepWithinFileLimits(element);
    modified_ = true;
}

void TQRepDesigner::MoveSelection(int dx, int dy)
{
    bool any = false;
    for (TQRPrintable* element : selectedElements()) {
        // BlockChange alone holds an element in place; one locked by BlockEdit still moves.
        if (BlockChange(element)) continue;
        // In 64 bits: a far move must not wrap round, the limits of the file stop it.
        const auto moved = [](int from, int by) {
            // Moving 2000000000 by 500000000 gives 1073741823, half of the largest int, which
            // leaves room for adding a width to the result.
            return int(std::clamp<qint64>(qint64(from) + by, INT_MIN / 2, INT_MAX / 2));
        };
        element->SetBounds(moved(element->Left(), dx), moved(element->Top(), dy), element->Width(),
                           element->Height());
        // No snapping and no minimum size here: the move is taken exactly as given.
        KeepWithinFileLimits(element);
        any = true;
    }
    // When every selected element is locked, or only bands are selected, the layout is not marked
    // as modified.
    if (!any) return;
    modified_ = true;
    RedrawSelection();
    ShowInfo(GetSelectedElement());
}

void TQRepDesigner::ResizeSelection(int dw, int dh)
{
    bool any = false;
    for (TQRPrintable* element : selectedElements()) {
        if (BlockChange(element)) continue;
        const auto grown = [](int from, int by) {
            // A size shrunk below zero stops at 0, and SetElementBounds raises it to the minimum:
            // a width of 20 less 50 ends as MinElementWidth.
            return int(std::clamp<qint64>(qint64(from) + by, 0, INT_MAX / 2));
        };
        SetElementBounds(element,
                         QRect(element->Left(), element->Top(), grown(element->Width(), dw),
                               grown(element->Height(), dh)),
                         false);
        any = true;
    }
    if (any) RedrawSelection();
}

// ---------------------------------------------------------------------------------------------
// Commands

bool TQRepDesigner::CommandEnabled(TDesignCommand command) const
{
    // One test for both the look of the bound controls and the start of Execute, so the two cannot
    // disagree. Selected bands count for Delete alone.
    const int elements = static_cast<int>(selectedElements().size());
    switch (command) {
    case TDesignCommand::Cut:
    case TDesignCommand::Copy:
        return elements > 0;
    case TDesignCommand::Delete:
        return !selection_.isEmpty();
    case TDesignCommand::Paste: {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        // Tests for the format only; whether the content can be read shows when paste reads it.
        return report_ && data && data->hasFormat(QLatin1String(ElementsMimeType));
    }
    case TDesignCommand::AlignLeft:
    case TDesignCommand::AlignRight:
    case TDesignCommand::AlignTop:
    case TDesignCommand::AlignBottom:
    case TDesignCommand::CenterHorizontally:
    case TDesignCommand::CenterVertically:
        return elements >= 2;
    case TDesignCommand::SpaceHorizontally:
    case TDesignCommand::SpaceVertically:
        // With two elements the gap between them already takes up all the spare room, so spacing
        // them would change nothing.
        return elements >= 3;
    case TDesignCommand::BandCenterHorizontally:
    case TDesignCommand::BandCenterVertically:
    case TDesignCommand::SendToBack:
    case TDesignCommand::BringToFront:
        return elements >= 1;
    }
    return false;
}

void TQRepDesigner::Execute(TDesignCommand command)
{
    // Tested again here because a caller may run a command without a bound control. It also
    // guarantees align a first element and space a divisor above zero.
    if (!report_ || !CommandEnabled(command)) return;
    switch (command) {
    case TDesignCommand::Cut:
        // Copied before the deletion. Cut takes the selected elements without asking; a band
        // selected with them stays.
        copyToClipboard();
        for (TQRPrintable* element : selectedElements())
            delete element;
        modified_ = true;
        selectionChanged(true);
        return;
    case TDesignCommand::Copy:
        copyToClipboard();
        return;
    case TDesignCommand::Paste:
        paste();
        return;
    case TDesignCommand::Delete:
        deleteSelection();
        return;
    case TDesignCommand::SpaceHorizontally:
        space(true);
        break;
    case TDesignCommand::SpaceVertically:
        space(false);
        break;
    case TDesignCommand::SendToBack:
    case TDesignCommand::BringToFront:
        for (TQRPrintable* element : selectedElements()) {
            // Position 0 is the back and the last one the front, the order in which ObjectAt
            // searches backwards. Elements change places within their own parent.
            TQRBasePanel* parent = element->Parent();
            parent->MoveControl(element,
                                command == TDesignCommand::SendToBack ? 0 : parent->ControlCount() - 1);
        }
        break;
    default:
        align(command);
        break;
    }
    // Commands that break out of the switch share this ending; those that returned have done their
    // own marking and redrawing.
    for (TQRPrintable* element : selectedElements())
        KeepWithinFileLimits(element);
    modified_ = true;
    RedrawSelection();
    ShowInfo(GetSelectedElement());
}

void TQRepDesigner::align(TDesignCommand command)
{
    const QList<TQRPrintable*> elements = selectedElements();
    // The first selected element is the anchor, and it serves as one even when it is locked.
    // Surface coordinates make elements of different bands comparable.
    const QRect anchor = ElementRect(elements.front());
    for (TQRPrintable* element : elements) {
        if (BlockChange(element)) continue;
        const QRect rect = ElementRect(element);
        // The parent's corner on the surface, taken off again when the bounds are set. An element
        // at left 10 in a band starting at 40 lies at 50; aligned to an anchor at 70, it gets left
        // 30.
        const QPoint origin(rect.left() - element->Left(), rect.top() - element->Top());
        QRect area =
            element->ParentBand() ? BandRect(element->ParentBand()) : QRect(QPoint(), SurfaceSize());
        QPoint to = rect.topLeft();
        switch (command) {
        case TDesignCommand::AlignLeft:
            to.setX(anchor.left());
            break;
        case TDesignCommand::AlignRight:
            // Left plus width is used because QRect's right() is one pixel less for historical
            // reasons.
            to.setX(anchor.left() + anchor.width() - rect.width());
            break;
        case TDesignCommand::AlignTop:
            to.setY(anchor.top());
            break;
        case TDesignCommand::AlignBottom:
            to.setY(anchor.top() + anchor.height() - rect.height());
            break;
        case TDesignCommand::CenterHorizontally:
            // An anchor at 10 with width 100 puts an element of width 40 at 10 + 30 = 40.
            to.setX(anchor.left() + (anchor.width() - rect.width()) / 2);
            break;
        case TDesignCommand::CenterVertically:
            to.setY(anchor.top() + (anchor.height() - rect.height()) / 2);
            break;
        case TDesignCommand::BandCenterHorizontally:
            // The band commands measure against the element's own band, or the whole surface for
            // an element on the page, and leave the anchor aside.
            to.setX(area.left() + (area.width() - rect.width()) / 2);
            break;
        case TDesignCommand::BandCenterVertically:
            to.setY(area.top() + (area.height() - rect.height()) / 2);
            break;
        default:
            break;
        }
        element->SetBounds(to.x() - origin.x(), to.y() - origin.y(), element->Width(), element->Height());
    }
}

// Evens out the gaps and leaves the first and last element where they are. Widths of 20, 30 and 20
// starting at 0, 25 and 100 span 120 and use 70, so the two gaps become 25 and the middle element
// moves to 45.
void TQRepDesigner::space(bool horizontal)
{
    QList<TQRPrintable*> elements = selectedElements();
    auto start = [&](TQRPrintable* e) { return horizontal ? ElementRect(e).left() : ElementRect(e).top(); };
    auto extent = [&](TQRPrintable* e) { return horizontal ? e->Width() : e->Height(); };
    std::stable_sort(elements.begin(), elements.end(),
                     [&](auto* a, auto* b) { return start(a) < start(b); });
    int used = 0;
    for (TQRPrintable* e : elements)
        used += extent(e);
    const int span = start(elements.back()) + extent(elements.back()) - start(elements.front());
    // Negative when the elements take more than the span, in which case they overlap evenly.
    const double gap = double(span - used) / (elements.size() - 1);
    // Kept as a fraction and rounded anew for each element, so rounding errors do not add up along
    // the row.
    double at = start(elements.front());
    for (TQRPrintable* e : elements) {
        const QRect rect = ElementRect(e);
        const int shift = int(std::lround(at)) - start(e);
        // A locked element stays put, but its room is still counted, so the others go where they
        // would without the lock.
        if (!BlockChange(e)) {
            if (horizontal)
                e->SetLeft(e->Left() + shift);
            else
                e->SetTop(e->Top() + shift);
        }
        at += (horizontal ? rect.width() : rect.height()) + gap;
    }
}

void TQRepDesigner::copyToClipboard()
{
    auto* data = new QMimeData;
    data->setData(QLatin1String(ElementsMimeType), WriteElements(selectedElements(), DataSets()));
    const QList<TQRPrintable*> elements = selectedElements();
    // Remembered for pasteTarget: after a cut nothing is selected that could say where to paste.
    copiedFrom_ = elements.isEmpty() ? nullptr : elements.front()->Parent();
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
    updateBoundControls();
}

void TQRepDesigner::paste()
{
    const QByteArray bytes = QApplication::clipboard()->mimeData()->data(QLatin1String(ElementsMimeType));
    // Raises ELayoutFormat for unreadable content, before anything in the report has changed.
    TLayoutContent content = ReadLayout(bytes);
    TQRBasePanel* target = pasteTarget();
    QList<QObject*> pasted;
    TNameRegister names(*report_);
    // Giving an element its new parent takes it out of the content, so the first control is a new
    // one at each turn and the loop ends when none is left.
    while (content.Report->ControlCount() > 0) {
        TQRPrintable* element = content.Report->Controls(0);
        const std::optional<TDesignState> state = StateOfClassKey(ClassKey(element));
        element->setObjectName(names.Take(NamePrefix(*state)));
        db::TDataSet* old = ElementDataSet(element);
        // The element still points at a query of the content, which dies with this call. It gets
        // the report's data set of the same name, or none.
        db::TDataSet* mine = old ? report_->FindDataSet(old->Name()) : nullptr;
        SetElementDataSet(element, mine);
        // The master is dropped, not looked up again by name as the data set is.
        if (auto* expr = qobject_cast<TQRExpr*>(element)) expr->SetMaster(nullptr);
        element->SetParent(target);
        // Shifted by one grid step, so that a copy does not hide the element it was taken from.
        element->SetBounds(element->Left() + GridSizeX, element->Top() + GridSizeY, element->Width(),
                           element->Height());
        KeepWithinFileLimits(element);
        pasted << element;
    }
    modified_ = true;
    SetSelection(pasted);
}

TQRBasePanel* TQRepDesigner::pasteTarget() const
{
    // The first selected object decides: a band receives the elements itself, while an element
    // passes on its own parent, so a copy lands beside it.
    if (QObject* selected = selection_.isEmpty() ? nullptr : selection_.front()) {
        if (auto* band = qobject_cast<TQRCustomBand*>(selected)) return band;
        if (auto* element = qobject_cast<TQRPrintable*>(selected)) return element->Parent();
    }
    // Nothing selected (after a cut, say): where the elements came from, else the first band; the
    // page only when the report has no band at all.
    if (copiedFrom_ && copiedFrom_->ParentReport() == report_) return copiedFrom_;
    const std::vector<TQRCustomBand*> bands = DesignBands();
    if (!bands.empty()) return bands.front();
    return report_;
}

void TQRepDesigner::deleteSelection()
{
    QList<TQRCustomBand*> bands;
    for (QObject* object : selection_)
        if (auto* band = qobject_cast<TQRCustomBand*>(object)) bands << band;
    // A question is asked only when bands are to go, because their elements go with them. Any
    // answer but yes leaves the selection and the layout as they were.
    if (!bands.isEmpty()) {
        const QString question =
            bands.size() == 1
                ? RuntimeMessages.Text(QStringLiteral("Delete band"), bands.front()->objectName())
                : RuntimeMessages.Text(QStringLiteral("Delete selected bands"));
        if (MessageDlg(question, mtConfirmation, mbYes | mbNo) != mrYes) return;
    }
    // Goes through a copy, since forget changes selection_ as objects are destroyed.
    const QList<QObject*> doomed = selection_;
    selection_.clear();
    // Elements first: a band deleted before them would take them along.
    for (QObject* object : doomed)
        if (qobject_cast<TQRPrintable*>(object) &&
            !bands.contains(qobject_cast<TQRPrintable*>(object)->ParentBand()))
            delete object;
    for (TQRCustomBand* band : bands)
        delete band;
    modified_ = true;
    selectionChanged(true);
}

// ---------------------------------------------------------------------------------------------
// Bound controls

void TQRepDesigner::BindAction(TDesignCommand command, QAction* action)
{
    // Kept so that updateBoundControls can enable or disable the control whenever the selection or
    // the clipboard changes.
    bound_.push_back({command, action});
    connect(action, &QAction::triggered, this, [this, command] { Execute(command); });
    action->setEnabled(CommandEnabled(command));
}

void TQRepDesigner::BindButton(TDesignCommand command, QAbstractButton* button)
{
    bound_.push_back({command, button});
    connect(button, &QAbstractButton::clicked, this, [this, command] { Execute(command); });
    button->setEnabled(CommandEnabled(command));
}

void TQRepDesigner::BindSelectButton(QAbstractButton* button)
{
    // Also kept so that SetQRDesignState can press the button when the designer falls back to
    // selecting by itself.
    selectButton_ = button;
    connect(button, &QAbstractButton::clicked, this,
            [this] { SetQRDesignState(unsigned(TDesignState::Select)); });
}

void TQRepDesigner::BindFontControls(QComboBox* name, QComboBox* size, QAbstractButton* bold,
                                     QAbstractButton* italic, QAbstractButton* underline)
{
    fontName_ = name;
    fontSize_ = size;
    bold_ = bold;
    italic_ = italic;
    underline_ = underline;
    connect(name, &QComboBox::textActivated, this, [this](const QString& text) {
        if (!updatingControls_) applyFont([&](TFont& font) { font.SetName(text); });
    });
    connect(size, &QComboBox::textActivated, this, [this](const QString& text) {
        bool ok = false;
        // A typed size that is no whole number above zero is ignored and the fonts stay as they
        // are.
        const int points = text.toInt(&ok);
        if (!updatingControls_ && ok && points > 0) applyFont([&](TFont& font) { font.SetSize(points); });
    });
    const std::pair<QAbstractButton*, TFontStyle> styles[] = {
        {bold, fsBold}, {italic, fsItalic}, {underline, fsUnderline}};
    for (const auto& [button, style] : styles) {
        button->setCheckable(true);
        connect(button, &QAbstractButton::clicked, this, [this, style = style](bool down) {
            // The button's new position applies to all selected elements alike, and the other
            // styles stay: taking bold off bold italic leaves italic.
            applyFont(
                [&](TFont& font) { font.SetStyle(down ? font.Style() | style : font.Style() & ~style); });
        });
    }
    updateBoundControls();
}

void TQRepDesigner::BindAlignmentButtons(QAbstractButton* left, QAbstractButton* center,
                                         QAbstractButton* right)
{
    alignLeft_ = left;
    alignCenter_ = center;
    alignRight_ = right;
    const std::pair<QAbstractButton*, TAlignment> buttons[] = {
        {left, taLeftJustify}, {center, taCenter}, {right, taRightJustify}};
    for (const auto& [button, alignment] : buttons) {
        button->setCheckable(true);
        connect(button, &QAbstractButton::clicked, this, [this, button = button, alignment = alignment] {
            bool any = false;
            // Elements without an Alignment property, such as those showing no text, and those
            // locked against editing are passed over.
            for (TQRPrintable* element : selectedElements())
                if (PropertyExists(element, "Alignment") && !BlockEdit(element)) {
                    element->setProperty("Alignment", int(alignment));
                    any = true;
                }
            // The three buttons behave as a group: the one clicked stays down if some element took
            // the alignment, otherwise all come up.
            for (QAbstractButton* other : {alignLeft_.data(), alignCenter_.data(), alignRight_.data()})
                if (other) other->setChecked(other == button && any);
            if (any) {
                modified_ = true;
                RedrawSelection();
            }
        });
    }
}

// Runs the change on the font of each selected element not locked by BlockEdit, then applies the
// file's limits, which include the font height.
void TQRepDesigner::applyFont(const std::function<void(TFont&)>& change)
{
    bool any = false;
    for (TQRPrintable* element : selectedElements()) {
        if (BlockEdit(element)) continue;
        change(element->Font());
        KeepWithinFileLimits(element);
        any = true;
    }
    if (!any) return;
    modified_ = true;
    RedrawSelection();
}

// Runs on every selection change and whenever the clipboard changes, so it may be called before
// controls are bound; missing ones are skipped.
void TQRepDesigner::updateBoundControls()
{
    for (auto& [command, control] : bound_) {
        if (auto* action = qobject_cast<QAction*>(control))
            action->setEnabled(CommandEnabled(command));
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setEnabled(CommandEnabled(command));
    }
    const QList<TQRPrintable*> elements = selectedElements();
    const bool any = !elements.isEmpty();
    // Held while the controls are filled, so that the font name and size handlers do not write the
    // shown values back into the elements.
    updatingControls_ = true;
    for (QWidget* control :
         std::initializer_list<QWidget*>{fontName_, fontSize_, bold_, italic_, underline_})
        if (control) control->setEnabled(any);
    // The first selected element speaks for all, even if the others have different fonts. With no
    // element selected, the controls are disabled and keep their last values.
    if (any) {
        const TFont& font = elements.front()->Font();
        if (fontName_) fontName_->setCurrentText(font.Name());
        if (fontSize_) fontSize_->setCurrentText(QString::number(font.Size()));
        if (bold_) bold_->setChecked(font.HasStyle(fsBold));
        if (italic_) italic_->setChecked(font.HasStyle(fsItalic));
        if (underline_) underline_->setChecked(font.HasStyle(fsUnderline));
    }
    updatingControls_ = false;
}

} // namespace qrd
