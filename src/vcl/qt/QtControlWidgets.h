// Building the widget that shows a control: one Qt widget per control kind, made from the
// control's state at that moment (caption, items, lines, position, bounds, font, enabled).
// Keeping the two in line afterwards is the ControlMirror's job.
#pragma once

#include <QString>
#include <string>

#include "vcl/Classes.h"
#include "vcl/Controls.h"

class QWidget;

namespace vcl::qt {

inline QString ToQString(const std::string& text) { return QString::fromStdString(text); }

// The control's widget, a child of `parent`, at the control's bounds. Throws
// std::logic_error for a control of a kind it does not know: a kind added to the form layer
// but not here is a fault of this program and must not be left out of the window silently.
QWidget* BuildWidget(const TControl& control, QWidget* parent);

// Shows the control's caption (or text) on its widget, fitted as when it was built.
void ShowCaption(QWidget* widget, const TControl& control);

// A memo's lines as the text of a plain-text widget: one block per line. No lines and one
// empty line both come out as the empty text, which the widget shows as one empty line.
QString JoinLines(const TStrings& lines);

}  // namespace vcl::qt
