-- Rows the program relies on in every database.

insert into permission_nodes (node, description) values
    ('districts',       'Справочник округов'),
    ('regions',         'Справочник регионов'),
    ('curriculums',     'Образовательные программы'),
    ('streams',         'Потоки'),
    ('users',           'Пользователи и права'),
    ('positions',       'Справочник должностей'),
    ('rates',           'Тарифы'),
    ('orgs',            'Организации'),
    ('rooms',           'Номерной фонд'),
    ('ph_person',       'Физические лица'),
    ('count_hour',      'Расчётный час'),
    ('pay_type',        'Способы оплаты'),
    ('org_info',        'Юридические лица'),
    ('extra_usl',       'Дополнительные услуги'),
    ('property',        'Имущество'),
    ('audit',           'Журнал аудита'),
    ('cass_report',     'Кассовый отчёт'),
    ('payments_report', 'Расчётная ведомость'),
    ('numeration',      'Нумерация квитанций'),
    ('receipt_num',     'Изменение номера квитанции'),
    ('accm_payments',   'Оплата проживания');

-- Where the program journals, with the rights that guard the changes it journals there.
insert into journal_locations (wher, nodes) values
    ('Округа',                         '{districts}'),
    ('Регионы',                        '{regions}'),
    ('Должности',                      '{positions}'),
    ('Организации',                    '{orgs}'),
    ('Способы оплаты',                 '{pay_type}'),
    ('Тарифы',                         '{rates}'),
    ('Номера',                         '{rooms}'),
    ('CheckoutFormula',                '{count_hour}'),
    ('Расчетная формула: периоды',     '{count_hour}'),
    ('Пользователи',                   '{users}'),
    ('OrganizationInfo',               '{org_info}'),
    ('Доп. услуги',                    '{extra_usl}'),
    ('Имущество',                      '{property}'),
    ('Образовательные программы',      '{curriculums}'),
    ('Потоки',                         '{streams}'),
    ('Физические лица',                '{ph_person}'),
    ('Физ. лица',                      '{ph_person}'),
    ('Проживание',                     '{ph_person}'),
    ('Проживание (Оплата)',            '{accm_payments}'),
    ('Платные образовательные услуги', '{ph_person}'),
    ('Транспортные услуги',            '{ph_person}'),
    -- The window over one table journals under the table's name, which is its right too.
    ('districts', '{districts}'), ('regions', '{regions}'), ('positions', '{positions}'), ('orgs', '{orgs}'),
    ('org_info', '{org_info}'), ('pay_type', '{pay_type}'), ('rates', '{rates}'), ('rooms', '{rooms}'),
    ('extra_usl', '{extra_usl}'), ('property', '{property}'), ('streams', '{streams}');

-- The reserved system user: no password, so it can never log in.
insert into users (id, fio, pass, position) values (0, 'Система', null, null);

-- This database's own key of the passwords' digests.
insert into password_digest_key (key) values (gen_random_bytes(32));

-- The zone of the server that loads the schema; no session's setting moves it later.
insert into institution_zone (zone) values (current_setting('TimeZone'));

insert into receipt_num (num) values (1);
insert into rate_filter_value (value) values (0);

insert into pay_type (name, type) values ('Возврат', -1);

with formula as (
    insert into checkout_formulas (name, comment)
    values ('Расчётный час 12:00', 'Расчётный час — 12:00 по местному времени.')
    returning id
)
insert into checkout_formulas_periods (formula, start, "end", type)
select id, time '12:00', time '12:00', 'checkout' from formula;
