#pragma once

#include <string>

#include <boost/intrusive_ptr.hpp>

namespace models {

class Model;

// Writes the model to "Models/" + file name: an XML archive when the name ends in ".xmdl",
// else binary, root item "Model". Errors leave as exceptions.
void SaveModelFile(const boost::intrusive_ptr<Model>& model, const std::wstring& fileName);

} // namespace models
