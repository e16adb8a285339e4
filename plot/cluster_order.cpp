#include "cluster_order.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavlo::plot {

namespace {

struct Node {
    std::size_t left = 0;  // children; a leaf has none
    std::size_t right = 0;
    std::size_t first = 0;  // the smallest taxon index below it
    bool leaf = true;
    double height = 0;
};

}  // namespace

// Nearest-neighbour chains: average linkage never brings a merged group
// nearer to others than its parts were, so following nearest neighbours
// until two are each other's nearest finds merges of the same tree as the
// plain O(n³) way, in O(n²) time.
std::vector<std::size_t> ClusterOrder(std::size_t n, const std::vector<float>& lower) {
    return ClusterTreeOf(n, lower).order;
}

ClusterTree ClusterTreeOf(std::size_t n, const std::vector<float>& lower) {
    ClusterTree tree;
    if (n < 2) {
        tree.order.assign(n, 0);
        return tree;
    }
    float farthest = 0;
    for (const float v : lower) {
        if (!std::isnan(v)) {
            farthest = std::max(farthest, v);
        }
    }
    const float missing = farthest * 2 + 1;
    std::vector<float> d(n * n, 0);
    for (std::size_t i = 1; i < n; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            const float v = lower[i * (i - 1) / 2 + j];
            d[i * n + j] = d[j * n + i] = std::isnan(v) ? missing : v;
        }
    }
    std::vector<std::size_t> size(n, 1);
    std::vector<std::size_t> nodeOf(n);
    std::vector<Node> nodes(n);
    for (std::size_t i = 0; i < n; ++i) {
        nodeOf[i] = i;
        nodes[i].first = i;
    }
    std::vector<std::size_t> active(n);
    for (std::size_t i = 0; i < n; ++i) {
        active[i] = i;
    }
    std::vector<std::size_t> chain;
    while (active.size() > 1) {
        if (chain.empty()) {
            chain.push_back(active.front());
        }
        const std::size_t a = chain.back();
        const std::size_t previous = chain.size() > 1 ? chain[chain.size() - 2] : n;
        // The nearest group; a tie goes to the previous link, so that the
        // chain ends instead of circling.
        std::size_t b = previous;
        float best = previous < n ? d[a * n + previous] : std::numeric_limits<float>::infinity();
        for (const std::size_t c : active) {
            if (c != a && d[a * n + c] < best) {
                best = d[a * n + c];
                b = c;
            }
        }
        if (b != previous) {
            chain.push_back(b);
            continue;
        }
        chain.pop_back();
        chain.pop_back();
        // The merged group takes the slot of `previous`.
        const double sa = static_cast<double>(size[a]);
        const double sb = static_cast<double>(size[b]);
        for (const std::size_t c : active) {
            if (c != a && c != b) {
                const auto v =
                    static_cast<float>((sa * d[a * n + c] + sb * d[b * n + c]) / (sa + sb));
                d[b * n + c] = d[c * n + b] = v;
            }
        }
        size[b] += size[a];
        Node merged;
        merged.leaf = false;
        const std::size_t na = nodeOf[a];
        const std::size_t nb = nodeOf[b];
        const bool aFirst = nodes[na].first < nodes[nb].first;
        merged.left = aFirst ? na : nb;
        merged.right = aFirst ? nb : na;
        merged.first = std::min(nodes[na].first, nodes[nb].first);
        merged.height = best;
        nodes.push_back(merged);
        nodeOf[b] = nodes.size() - 1;
        active.erase(std::find(active.begin(), active.end(), a));
    }
    std::vector<std::size_t>& order = tree.order;
    order.reserve(n);
    std::vector<std::size_t> stack{nodeOf[active.front()]};
    while (!stack.empty()) {
        const Node& node = nodes[stack.back()];
        const std::size_t at = stack.back();
        stack.pop_back();
        if (node.leaf) {
            order.push_back(at);
        } else {
            stack.push_back(node.right);
            stack.push_back(node.left);
        }
    }
    for (std::size_t k = n; k < nodes.size(); ++k) {
        tree.merges.push_back({nodes[k].left, nodes[k].right, nodes[k].height});
    }
    return tree;
}

}  // namespace tavlo::plot
