/*
 * Reads an XML document into a tree of nodes that tests can search by element name, attribute and
 * text. Each parent owns its children, and a plain pointer leads back up for inherited attributes.
 * The tree hangs under a nameless root, and the pointers a search returns are valid only while
 * that root lives.
 */
#pragma once

// A small element tree read with QXmlStreamReader, for looking into the page.

#include <QString>
#include <QXmlStreamReader>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace xml {

struct Node {
    QString name;
    std::map<QString, QString> attributes;
    QString text;  // all text inside, descendants included
    // Held by pointer so that a node keeps its address when the vector grows; the parent pointers
    // depend on it.
    std::vector<std::unique_ptr<Node>> children;
    Node* parent = nullptr;

    // A missing attribute and an empty one look the same to the caller.
    QString attribute(const QString& key) const {
        const auto it = attributes.find(key);
        return it == attributes.end() ? QString() : it->second;
    }
    // The attribute here or on the nearest ancestor that has it (SVG's inherited styles).
    QString inherited(const QString& key) const {
        for (const Node* n = this; n != nullptr; n = n->parent) {
            if (n->attributes.count(key)) return n->attributes.at(key);
        }
        return {};
    }
    void each(const std::function<void(const Node&)>& visit) const {
        visit(*this);
        for (const auto& child : children) child->each(visit);
    }
    // Searches in document order and includes this node itself, so calling it on a table finds
    // that table too.
    std::vector<const Node*> all(const QString& element) const {
        std::vector<const Node*> found;
        each([&](const Node& n) {
            if (n.name == element) found.push_back(&n);
        });
        return found;
    }
};

// Null with the reader's error in *error when the text is not well-formed.
inline std::unique_ptr<Node> parse(const QByteArray& bytes, QString* error) {
    QXmlStreamReader reader(bytes);
    auto root = std::make_unique<Node>();
    Node* at = root.get();
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::StartElement: {
                auto child = std::make_unique<Node>();
                child->name = reader.name().toString();
                child->parent = at;
                for (const QXmlStreamAttribute& a : reader.attributes()) {
                    // The qualified name keeps its prefix, as in "xlink:href".
                    child->attributes[a.qualifiedName().toString()] = a.value().toString();
                }
                at->children.push_back(std::move(child));
                at = at->children.back().get();
                break;
            }
            case QXmlStreamReader::EndElement:
                // The reader reports an end only for an element it has opened, so this never
                // climbs above the root.
                at = at->parent;
                break;
            case QXmlStreamReader::Characters:
                // Added to every ancestor as well, so a cell's text is complete even when part of
                // it sits in an inner element.
                for (Node* n = at; n != nullptr; n = n->parent) n->text += reader.text();
                break;
            default:
                break;
        }
    }
    // The part read before the error is thrown away with the root.
    if (reader.hasError()) {
        if (error) {
            *error = QStringLiteral("line %1: %2")
                         .arg(QString::number(reader.lineNumber()), reader.errorString());
        }
        return nullptr;
    }
    return root;
}

}  // namespace xml
