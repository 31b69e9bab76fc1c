// Stands in for the package module until it is built: it replaces this file with its
// own definition of CreatePackContext.
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"

namespace poly {

PolyContext::ImplPtr CreatePackContext(const std::wstring& packagePath)
{
    throw common::unsupported_error(packagePath, 0);
}

} // namespace poly
