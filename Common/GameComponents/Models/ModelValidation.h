#pragma once

namespace models {

class Model;

// Checks what a model file says against what the model's operations index with it, so that a
// damaged or hostile file fails when it loads instead of reaching past an array later. Each
// throws common::failure naming the model.

// Bones and frames, which posing the model needs: BoneCount is the number of bones, whose ids
// are 0..BoneCount - 1 each once; every frame hangs on one of them.
void ValidateSkeleton(const Model& model);

// The whole model: the skeleton; every subset's mesh, frame range (at most kMaxSubsetFrames
// frames) and bone palette (at most kMaxPaletteBones bones); the frames of every group; the
// parent bone of every locator (or none); the bone of every animation set.
void ValidateModel(const Model& model);

} // namespace models
