#pragma once
// Qt's own texts (file dialogs, standard buttons) in the program's language.

class QCoreApplication;

namespace morva {

// Loads Qt's Japanese catalogues (qtbase_ja) into `app`; false when they are
// not installed, in which case Qt's built-in English texts stay.
bool InstallQtTranslations(QCoreApplication& app);

}  // namespace morva
