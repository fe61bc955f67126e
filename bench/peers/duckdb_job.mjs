// The benchmark's jobs done by DuckDB, with its default settings (threads
// included): node duckdb_job.mjs copy|fold|pivot INPUT OUTPUT
import { DuckDBInstance } from '@duckdb/node-api';

const [job, input, output] = process.argv.slice(2);
const quote = (s) => `'${s.replaceAll("'", "''")}'`;
const source = (extra) =>
  `read_csv(${quote(input)}, header = true, all_varchar = true, auto_detect = true${extra})`;

// The transaction list: the first code under "Codes" and four blank-named
// spill-over columns, folded as the program does (a quote, the first code,
// then a comma and each spill-over cell).
const foldColumns = "['pid', 'date', 'amount', 'c1', 'c2', 'c3', 'c4', 'c5']";
const queries = {
  copy: `COPY (SELECT * FROM ${source('')}) TO ${quote(output)} (HEADER, DELIMITER ',')`,
  fold: `COPY (SELECT pid AS "Patient ID", date AS "Date", amount AS "Amount",
                 '"' || coalesce(c1, '') || ',' || coalesce(c2, '') || ',' || coalesce(c3, '') ||
                 ',' || coalesce(c4, '') || ',' || coalesce(c5, '') AS "Codes"
          FROM ${source(`, names = ${foldColumns}`)})
        TO ${quote(output)} (HEADER, DELIMITER ',')`,
  pivot: `COPY (PIVOT (SELECT * FROM ${source('')}) ON "Question" USING last("Answer")
                GROUP BY "Patient ID", "Visit", "Sex")
        TO ${quote(output)} (HEADER, DELIMITER ',')`,
};
if (!(job in queries)) {
  console.error(`unknown job: ${job}`);
  process.exit(2);
}
const instance = await DuckDBInstance.create(':memory:');
const connection = await instance.connect();
await connection.run(queries[job]);
connection.closeSync();
