/*
 * Sorts the list in place with a stable sort that compares majors only.
 */
#include "versions/JavaRuntime.h"

#include <algorithm>

void sortByMajorDescending(QList<JavaRuntime>& runtimes)
{
    std::stable_sort(runtimes.begin(), runtimes.end(),
                     [](const JavaRuntime& a, const JavaRuntime& b) { return a.major > b.major; });
}
