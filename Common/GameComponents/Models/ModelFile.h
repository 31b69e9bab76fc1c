#pragma once

#include <string>

#include <boost/intrusive_ptr.hpp>

namespace models {

class Model;

// A model name from a script or a data file names a file below "Models/": one that leaves it
// ("..", an absolute path, a drive) is logged and refused with common::failure before anything
// is opened. The readers and writers below check their names so.
void CheckModelFileName(const std::wstring& fileName);

// Whether a model file name names an XML file: its extension is ".xmdl" exactly (so
// ".XMDL" is binary, like ".mdl" and every other name).
bool IsXmlModelFileName(const std::wstring& fileName);

// Reads "Models/" + file name (root item "Model", XML or binary by the name), checks it
// (ValidateModel) and gives its subsets their instancing buckets. The model is named by the
// file name without folders. File and archive errors and the checks' failures pass to the
// caller; nothing is kept.
boost::intrusive_ptr<Model> LoadModelFile(const std::wstring& fileName);

// Writes the model to "Models/" + file name, XML or binary by the name, replacing the file
// only once it is complete. Errors leave as exceptions.
void SaveModelFile(const boost::intrusive_ptr<Model>& model, const std::wstring& fileName);

} // namespace models
