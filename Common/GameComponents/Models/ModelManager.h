#pragma once

// The process-wide cache of loaded models, keyed by file name below "Models/". The console
// application takes it at construction, so it exists from start-up until exit.
class ModelManager {
public:
    static ModelManager& Instance();

    ModelManager();
    ~ModelManager();
    ModelManager(const ModelManager&) = delete;
    ModelManager& operator=(const ModelManager&) = delete;
};
