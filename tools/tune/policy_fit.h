// Fits the move-order values of the cell shapes (board/cell_shapes.h) to the
// moves the search chose in the self-play records of tools/tune/datagen.py.
// Each quiet position before an engine's move (as the shape fit takes them,
// see shape_fit.h) whose move lies among the candidates is a sample; its
// candidates are every empty cell near the stones that the side to move may
// play. A candidate's score is the value of its shape for the side to move
// (own view) plus the value of its shape for the other side (other view:
// what the move takes from the opponent). The fit is the values that make a
// softmax of the scores predict the chosen move best (least cross-entropy),
// held near zero by a ridge, from Adam steps over all the samples:
// deterministic, so the same records give the same values.
#pragma once

#include <cstdint>
#include <istream>
#include <vector>

#include "tools/tune/shape_fit.h"

struct PolicySample {
    uint32_t first;   // its candidates in PolicySamples::own, ::other, ::weight
    uint32_t count;   // at least 2
    uint32_t chosen;  // the candidate the search played, counted from first
    bool validation;  // held out of the fit: its game's index ends in 0
};

struct PolicySamples {
    std::vector<PolicySample> samples;
    std::vector<uint16_t> own;     // the candidate's shape for the side to move: shapeFeature(set, 0, shape)
    std::vector<uint16_t> other;   // its shape for the other side: shapeFeature(set, 1, shape)
    std::vector<int32_t> weight;   // the cell's positional weight, which the move order adds today
};

// Appends the samples of a datagen record (see readShapeSamples for the
// format and which positions count).
void readPolicySamples(std::istream& record, uint32_t boardSize, PolicySamples& into, DatagenSummary& summary);

struct PolicyFitOptions {
    int steps = 200;       // Adam steps over all the training samples
    double rate = 0.05;    // the step size, in logits
    double ridge = 1e-5;   // adds ridge times the sum of the squared values (logits) to the mean error
};

// The scores of the candidates: values[own] + values[other], plus
// weightScale times the cell's positional weight. The mean cross-entropy
// of the chosen moves and the share of samples whose chosen move scores
// highest (ties count as a share), over the training or held-out samples.
struct PolicyQuality {
    double crossEntropy;
    double top1;
};
PolicyQuality policyQuality(const PolicySamples& data, const std::vector<double>& values, double weightScale,
                            bool validation);

// Adam steps from all values 0 (FIT_VALUES, in logits; the side to move's
// worth and the shapes no sample has stay 0).
std::vector<double> fitPolicyValues(const PolicySamples& data, const PolicyFitOptions& options);
