// Qt's own texts (the file dialogs' titles and buttons, the boxes' standard buttons) in the
// user's language. The program's own texts are Japanese already and are not translated.
#pragma once

namespace vcl::qt {

// Loads Qt's translation catalogue for the system locale from Qt's translations folder and
// installs it in the running application, once per application. Without a catalogue for
// that locale (or under the C locale) Qt's texts stay English.
void InstallQtTranslations();

}  // namespace vcl::qt
