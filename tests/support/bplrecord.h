#pragma once

// Reads what the test accounting module (recordbpl) recorded: one parameter array per LoadBPL.
#include "host/loader.h"

#include <QCborArray>
#include <QCborStreamReader>
#include <QCborValue>
#include <QFile>
#include <QList>
#include <QString>


class BplRecord
{
public:
    // Points the loader at the test modules folder and the recorder at a file of its own.
    explicit BplRecord(const QString &path) : m_path(path)
    {
        ModuleLoader::instance().setModulesDir(QStringLiteral(EXPENSE_TEST_MODULES_DIR));
        qputenv("GESTAO_TEST_BPL_RECORD", m_path.toLocal8Bit());
        clear();
    }

    void clear() { QFile::remove(m_path); }

    QList<QCborArray> calls() const
    {
        QList<QCborArray> result;
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return result;
        QCborStreamReader reader(file.readAll());
        while (reader.lastError() == QCborError::NoError && reader.isValid()) {
            const QCborValue item = QCborValue::fromCbor(reader);
            if (reader.lastError() != QCborError::NoError)
                break;
            result.append(item.toArray());
        }
        return result;
    }

private:
    QString m_path;
};
