/*
 * Links each new element in front of its stack's top, so pop can stop at the first element not
 * deeper than the new level.
 */
#include "vrml/QvTraversalState.h"

QvTraversalState::QvTraversalState() : tops(new QvStateElement*[NUM_STACKS]()) {}

QvTraversalState::~QvTraversalState()
{
    while (depth > 0)
        pop();
    delete[] tops;
}

QvStateElement* QvTraversalState::addStackElement(int stack, QvStateElement* element)
{
    element->depth = depth;
    element->next = tops[stack];
    QvStateElement* previous = tops[stack];
    tops[stack] = element;
    return previous;
}

void QvTraversalState::pop()
{
    // From depth 2, elements tagged 2 go and those tagged 1 stay; from 0, those tagged 0 go.
    --depth;
    for (int i = 0; i < NUM_STACKS; ++i)
        while (tops[i] && tops[i]->depth > depth)
            popStackElement(i);
}

void QvTraversalState::popStackElement(int stack)
{
    QvStateElement* top = tops[stack];
    if (!top)
        return;
    tops[stack] = top->next;
    delete top;
}

void QvTraversalState::traverseNode(QvNode*) {}
