#pragma once

#include <boost/intrusive_ptr.hpp>

#include <map>
#include <string>

namespace models {
class Model;
}

// The process-wide cache of loaded models, keyed by file name below "Models/". The console
// application takes it at construction, so it exists from start-up until exit.
class ModelManager {
public:
    static ModelManager& Instance();

    ModelManager();
    ~ModelManager();
    ModelManager(const ModelManager&) = delete;
    ModelManager& operator=(const ModelManager&) = delete;

    // The cached model of a file name, else the model read from the file and cached; an
    // empty name gives no model. The name is a key exactly as given. Reading errors pass to
    // the caller and cache nothing.
    boost::intrusive_ptr<models::Model> GetModel(const std::wstring& fileName);
    // Drops a name from the cache; holders of the model keep it.
    void ReleaseModel(const std::wstring& fileName);
    void ReleaseAll();

private:
    boost::intrusive_ptr<models::Model> LoadAndCache(const std::wstring& fileName);

    std::map<std::wstring, boost::intrusive_ptr<models::Model>> models_;
};
