/*
 * Reads a user's pending notes for one window from gn_notas and lets him mark them read in a modal
 * list. TNotas builds and runs the SQL with a fresh query object per call and caches nothing, so
 * each reading shows the table as it stands. TFrmNotas holds a reference to the caller's TNotas,
 * which must outlive it, and reads the list again after each marking. PExistenNotas answers yes or
 * no without any window, while PMostrarNotas drives the dialog.
 */
#include "platform/suite/NNotas.h"

#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace suite
{

namespace
{

// The role under which a list item carries its cod_nota, so marking does not depend on the row
// number or on the text shown.
constexpr int kCodigoNota = Qt::UserRole;

// A query on the notes' database; the user and the window are bound by the caller.
void PrepararConsulta(db::TQuery& query, db::TDatabase* database, const QStringList& sql)
{
    query.SetName(QStringLiteral("QryNotas"));
    query.SetDatabase(database);
    query.SQL() = sql;
}

QString textoNota(const TNota& nota)
{
    // Without an AM/PM mark Qt reads hh as the 24-hour clock, so a note left at half past three in
    // the afternoon shows 15:30.
    return nota.fecha.toString(QStringLiteral("dd/MM/yyyy hh:mm")) + QStringLiteral("  ") + nota.texto;
}

class TFrmNotas : public TForm
{
public:
    TFrmNotas(QWidget* parent, const TNotas& notas, const QString& tituloForma)
        : TForm(parent), notas_(notas)
    {
        setObjectName(QStringLiteral("FrmNotas"));
        setWindowTitle(QStringLiteral("Notas / Alertas - ") + tituloForma);
        resize(460, 300);
        auto* layout = new QVBoxLayout(this);
        auto* etiqueta = new QLabel(QStringLiteral("Notas pendientes de %1:").arg(notas.Usuario()), this);
        lista_ = new QListWidget(this);
        lista_->setObjectName(QStringLiteral("LstNotas"));
        lista_->setWordWrap(true);
        etiqueta->setBuddy(lista_);
        leida_ = new QPushButton(QStringLiteral("&Marcar como leída"), this);
        leida_->setObjectName(QStringLiteral("BtnLeida"));
        auto* cerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
        cerrar->setObjectName(QStringLiteral("BtnCerrar"));
        cerrar->setDefault(true);
        auto* botones = new QHBoxLayout;
        botones->addStretch(1);
        botones->addWidget(leida_);
        botones->addWidget(cerrar);
        layout->addWidget(etiqueta);
        layout->addWidget(lista_, 1);
        layout->addLayout(botones);
        // An exception must not escape a Qt slot, so the database work goes through vcl::Guarded.
        connect(leida_, &QPushButton::clicked, this, [this] { vcl::Guarded([this] { MarcarElegida(); }); });
        connect(cerrar, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
        connect(lista_, &QListWidget::currentRowChanged, this, [this] { ActualizarBoton(); });
        // Comes last because it uses lista_ and leida_; its query may raise out of the
        // constructor.
        Llenar();
    }

    bool Vacia() const { return lista_->count() == 0; }

private:
    void Llenar()
    {
        lista_->clear();
        for (const TNota& nota : notas_.Pendientes()) {
            auto* item = new QListWidgetItem(textoNota(nota), lista_);
            item->setData(kCodigoNota, nota.codigo);
        }
        lista_->setCurrentRow(0);
        // Called directly because a list that was empty and stays empty changes no row and sends
        // no signal, which would leave the button enabled.
        ActualizarBoton();
    }

    void MarcarElegida()
    {
        const QListWidgetItem* item = lista_->currentItem();
        if (!item) return;
        notas_.MarcarLeida(item->data(kCodigoNota).toLongLong());
        Llenar();
    }

    void ActualizarBoton() { leida_->setEnabled(lista_->currentItem() != nullptr); }

    const TNotas& notas_;
    QListWidget* lista_ = nullptr;
    QPushButton* leida_ = nullptr;
};

} // namespace

TNotas::TNotas(db::TDatabase* database, QString usuario, QString forma, QString alias)
    : database_(database), usuario_(std::move(usuario)), forma_(std::move(forma)), alias_(std::move(alias))
{
    // Refused here so that the other methods can use database_ without testing it.
    if (!database_) throw EDatabaseError(QStringLiteral("No hay una base de datos para leer las notas."));
}

QString TNotas::condicionUsuario() const
{
    // On Oracle the user "ana" finds notes stored for "ANA"; with other drivers the code is
    // compared as the server does it.
    const bool oracle = db::Session().GetAliasDriverName(alias_) == QLatin1String("ORACLE");
    return oracle ? QStringLiteral("upper(cod_usua) = upper(:cod_usua)")
                  : QStringLiteral("cod_usua = :cod_usua");
}

void TNotas::prepararPendientes(db::TQuery& query, const QString& columnas, const QString& orden) const
{
    // columnas and orden go into the text as they are, so they must be fixed SQL from this class;
    // the user and the window travel as parameters.
    QStringList sql{QStringLiteral("select ") + columnas + QStringLiteral(" from gn_notas"),
                    QStringLiteral("where ") + condicionUsuario(),
                    QStringLiteral("  and nom_form = :nom_form and est_nota = 'P'")};
    if (!orden.isEmpty()) sql << orden;
    PrepararConsulta(query, database_, sql);
    query.ParamByName(QStringLiteral("cod_usua")).SetAsString(usuario_);
    query.ParamByName(QStringLiteral("nom_form")).SetAsString(forma_);
}

bool TNotas::Existen() const
{
    db::TQuery q;
    prepararPendientes(q, QStringLiteral("count(*) as cantidad"), {});
    q.Open();
    // count(*) gives one row even when nothing matches, so the field can be read without testing
    // Eof.
    return q.Fields(0)->AsInteger() > 0;
}

std::vector<TNota> TNotas::Pendientes() const
{
    db::TQuery q;
    prepararPendientes(q, QStringLiteral("cod_nota, tex_nota, fec_nota"),
                       QStringLiteral("order by fec_nota, cod_nota"));
    q.Open();
    std::vector<TNota> notas;
    // The field numbers follow the column order passed to prepararPendientes; change both
    // together.
    for (q.First(); !q.Eof(); q.Next())
        notas.push_back({q.Fields(0)->AsInteger(), q.Fields(1)->AsString(), q.Fields(2)->AsDateTime()});
    return notas;
}

void TNotas::MarcarLeida(qint64 codigo) const
{
    db::TQuery q;
    PrepararConsulta(q, database_,
                     {QStringLiteral("update gn_notas set est_nota = 'L'"),
                      QStringLiteral("where cod_nota = :cod_nota and ") + condicionUsuario()});
    q.ParamByName(QStringLiteral("cod_nota")).SetAsInteger(codigo);
    q.ParamByName(QStringLiteral("cod_usua")).SetAsString(usuario_);
    q.ExecSQL();
}

bool PExistenNotas(db::TDatabase* database, const QString& usuario, const QString& forma,
                   const QString& alias)
{
    return TNotas(database, usuario, forma, alias).Existen();
}

void PMostrarNotas(QWidget* parent, const TNotas& notas, const QString& tituloForma)
{
    TFrmNotas dialogo(parent, notas, tituloForma);
    // The dialog has already read the notes while being built, so this needs no second query, and
    // an empty dialog is never shown.
    if (dialogo.Vacia()) {
        ShowMessage(QStringLiteral("No tiene notas pendientes."));
        return;
    }
    dialogo.ShowModal();
}

} // namespace suite
