#pragma once
// The two message lines of the window: the service line Label_defautP (page "Perforation") and
// the fault line Label_defaut (frame "Paramètres des 3 axes"). Every writer goes through here,
// so that each message also reaches whoever follows them (a journal, standard output).

#include <QObject>
#include <QString>

class QLabel;
class QLineEdit;

namespace grivo {

class MessageLines : public QObject {
    Q_OBJECT
public:
    MessageLines(QLineEdit& Label_defautP, QLabel& Label_defaut, QObject* parent = nullptr);

    // The whole text of a line is replaced; neither line keeps a history.
    void service(const QString& text);
    void fault(const QString& text);
    QString serviceText() const;
    QString faultText() const;
    // The service line's tooltip (the continuous advance keeps the message waiting there).
    void setServiceTip(const QString& tip);
    QString serviceTip() const;

signals:
    void serviceWritten(const QString& text);
    void faultWritten(const QString& text);

private:
    QLineEdit& service_;
    QLabel& fault_;
};

} // namespace grivo
