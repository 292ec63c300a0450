// The key map shows a box when its file is missing. The targets' files always exist: a box
// would mean the reader lost its file.
#include "platform/win32/MessageBox.h"

#include <cstdlib>

platform::win32::MessageBoxResult platform::win32::messageBox(const std::string&, const std::string&,
                                                              std::uint32_t, Window*)
{
    std::abort();
}
