#pragma once

#include <string>

#include <boost/intrusive_ptr.hpp>

namespace models {
class Model;
}

// The process-wide cache of loaded models, keyed by file name below "Models/". The console
// application takes it at construction, so it exists from start-up until exit.
//
// Models are not loaded in this build yet: asking for a model, or releasing models, fails
// with a common::exception that says so, and scripts see the failure.
class ModelManager {
public:
    static ModelManager& Instance();

    ModelManager();
    ~ModelManager();
    ModelManager(const ModelManager&) = delete;
    ModelManager& operator=(const ModelManager&) = delete;

    // The cached model of a file name, else the model read from "Models/" + name (XML when
    // the name ends in ".xmdl", else binary) and cached. An empty name gives an empty
    // reference. Read errors pass to the caller and cache nothing.
    boost::intrusive_ptr<models::Model> GetModel(const std::wstring& fileName);
    // Drops one name from the cache; a model still held elsewhere lives on.
    void ReleaseModel(const std::wstring& fileName);
    // Empties the cache.
    void ReleaseAll();
};
