/*
 * Gives check boxes and radio buttons a fixed indicator size and text gap through a proxy style
 * that leaves other metrics to the style beneath.
 */
#include "classic_metrics.h"

#include <QApplication>
#include <QPointer>
#include <QProxyStyle>

namespace {

constexpr int kIndicatorSize = 13;
constexpr int kLabelSpacing = 3;

class ClassicStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
            case PM_IndicatorWidth:
            case PM_IndicatorHeight:
            case PM_ExclusiveIndicatorWidth:
            case PM_ExclusiveIndicatorHeight:
                return kIndicatorSize;
            case PM_CheckBoxLabelSpacing:
            case PM_RadioButtonLabelSpacing:
                return kLabelSpacing;
            default:
                return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

}  // namespace

QStyle* ClassicControlStyle() {
    // One instance is shared. The application deletes it as its child, which clears this pointer,
    // and a later call then creates a new one.
    static QPointer<QStyle> style;
    if (style.isNull()) {
        style = new ClassicStyle;
        style->setParent(qApp);
    }
    return style.data();
}
