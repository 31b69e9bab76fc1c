#pragma once

#include <map>
#include <string>

#include <boost/intrusive_ptr.hpp>

namespace models {
class Model;
}

// The process-wide cache of loaded models, keyed by the file name callers give (relative to
// "Models/"), so that every holder of one name shares one model. The console application takes
// it at construction, so it exists from start-up until exit.
class ModelManager {
public:
    static ModelManager& Instance();

    ModelManager();
    ~ModelManager();
    ModelManager(const ModelManager&) = delete;
    ModelManager& operator=(const ModelManager&) = delete;

    // The cached model of a file name, else the model read from "Models/" + name (XML when
    // the name ends in ".xmdl", else binary) and cached under the name exactly as given. An
    // empty name gives an empty reference. Read errors pass to the caller and cache nothing.
    boost::intrusive_ptr<models::Model> GetModel(const std::wstring& fileName);
    // Drops one name from the cache; a model still held elsewhere lives on.
    void ReleaseModel(const std::wstring& fileName);
    // Empties the cache.
    void ReleaseAll();

    bool IsCached(const std::wstring& fileName) const { return models_.count(fileName) != 0; }
    std::size_t GetCachedCount() const { return models_.size(); }

private:
    boost::intrusive_ptr<models::Model> LoadAndCache(const std::wstring& fileName);

    // Names compare exactly: other letter case, '\' for '/' or a leading "./" make other
    // entries.
    std::map<std::wstring, boost::intrusive_ptr<models::Model>> models_;
};
