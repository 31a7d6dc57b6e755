#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace bench {

// The smallest and the largest of several rounds, shown beside their median.
struct Spread {
    double min = 0;
    double max = 0;
    static std::optional<Spread> of(const std::vector<double>& rounds);
};

// How a measure is judged against its bar.
enum class BarKind {
    None,             // reported only
    RatioAtMost,      // program / reference <= limit
    RatioBelow,       // program / reference < limit
    ValueAtMost,      // program <= limit, in the measure's unit
    ValueAtLeast,     // program >= limit, in the measure's unit
    DifferenceAtMost, // program - reference <= limit, in the measure's unit
};

struct Bar {
    BarKind kind = BarKind::None;
    double limit = 0;
    QString text; // the target as the table shows it
};

// One row of the table: the program's figure beside the reference's, taken in the same run
// on the same display. A measure that could not be taken says why instead.
struct Measure {
    Measure(QString id_, QString title_, QString unit_, QString referenceName_, Bar bar_ = {})
        : id(std::move(id_)), title(std::move(title_)), unit(std::move(unit_)),
          referenceName(std::move(referenceName_)), bar(std::move(bar_)) {}

    QString id;
    QString title;
    QString unit;
    double program = 0;
    double reference = 0;
    QString referenceName;
    // Of the rounds behind program and reference, when there were several.
    std::optional<Spread> programSpread, referenceSpread;
    // Further references measured in the same run, each shown with the program's ratio to it.
    QList<std::pair<QString, double>> others;
    Bar bar;
    QString note;
    QString unavailable;
    // Not taken because a tool it needs is not installed (rather than because something failed).
    bool missingTool = false;
    // Not taken because it does not apply to this program (an idle figure per tick of a
    // program that has no idle ticks): neither a finding nor a failure.
    bool notApplicable = false;
    // The program's figure was taken but the reference's was not (a peer not installed or
    // not started): the row shows the program alone, and a bar on the ratio is not judged.
    QString referenceUnavailable;
    bool referenceMissingTool = false;
};

// What one driver found: its measures and the raw figures behind them, written as one JSON
// file (`path`) that the report reads.
class Results final {
public:
    Results(QString driver, QString path) : m_driver(std::move(driver)), m_path(std::move(path)) {}

    void add(const Measure& measure) { m_measures.push_back(measure); }
    // The same measure, not taken, with the reason.
    void unavailable(Measure measure, const QString& why, bool missingTool = false);
    // The same measure, which does not apply here, with the reason.
    void notApplicable(Measure measure, const QString& why);
    // The program's figure alone: the reference could not be measured, for the reason given.
    void withoutReference(Measure measure, const QString& why, bool missingTool = false);
    void detail(const QString& key, const QJsonValue& value) { m_details.insert(key, value); }

    // Replaces the file in one step; the driver's exit status: 1 (with a message on stderr)
    // when it cannot.
    int finish() const;
    // The measures, none of them taken, for the reason given; then finish().
    int giveUp(const QList<Measure>& measures, const QString& why);

private:
    QString m_driver;
    QString m_path;
    QList<Measure> m_measures;
    QJsonObject m_details;
};

} // namespace bench
